import { copy, same } from '$lib/recovery/published';
import { Action, keepTyped } from '$lib/state';
import { store } from '$lib/store';
import { untrack } from 'svelte';

/** A form's copy of stored values. It follows them until the learner has changed something. */
export class Draft<Values> extends Action {
  values: Values;
  /** Whether a save has succeeded here. */
  saved = $state(false);
  #base: Values;

  constructor(private readonly stored: () => Values) {
    super();
    this.values = $state(stored());
    this.#base = $state.raw(stored());

    $effect.pre(() => {
      const caughtUp = same(stored(), this.values);
      if (this.outdated && (caughtUp || !this.changed)) untrack(() => this.#follow());
    });
  }

  get changed(): boolean {
    return !same(this.values, this.#base);
  }

  /** Whether the stored values have moved on since the draft was taken from them. */
  get outdated(): boolean {
    return !same(this.stored(), this.#base);
  }

  reset(): void {
    this.#follow();
    this.error = '';
    this.saved = false;
  }

  save(send: (values: Values) => Promise<unknown>): Promise<boolean> {
    return this.run(async () => {
      this.saved = false;
      const sent = copy(this.values);
      await send(sent);
      await store.refresh();
      // What the learner changed while the save was on its way stays, unsaved.
      this.values = keepTyped(copy(this.values), sent, this.stored());
      this.#base = this.stored();
      this.saved = true;
    });
  }

  #follow(): void {
    this.values = this.stored();
    this.#base = this.stored();
  }
}

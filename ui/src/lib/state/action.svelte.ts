import { errorText } from '$lib/api';
import { rememberFocus } from './focus';
import { hold } from './hold';

/**
 * How long a control whose press changes what it does, or moves the learner on, takes no press
 * after the first has landed: the second half of a double click and a key pressed twice fall in
 * it, and the next press that counts comes from a learner who has seen the new state.
 */
export const SETTLE_MS = 600;

/** The busy flag and error line of a form: one action at a time, and a second press is ignored. */
export class Action {
  busy = $state(false);
  error = $state('');
  /** In a form of several actions, the name that the running one was given. */
  doing = $state('');
  /** After a press of an action that settles has landed, for `SETTLE_MS`. */
  settling = $state(false);

  readonly #settles: boolean;
  #settled?: ReturnType<typeof setTimeout>;

  /** An action that `settles` is that of a toggle or of a step that moves on: the rule above. */
  constructor({ settles = false }: { settles?: boolean } = {}) {
    this.#settles = settles;
  }

  /** Whether a press is ignored now. */
  get held(): boolean {
    return this.busy || this.settling;
  }

  /**
   * Shows a control as unavailable while a press is ignored, without taking the keyboard from it
   * as `disabled` would: `{@attach action.holds}` on each control that runs the action.
   */
  readonly holds = (control: HTMLElement): (() => void) | undefined =>
    this.held ? hold(control) : undefined;

  /** Resolves true when the work ran to its end. A run `settles` as its action does, unless told. */
  async run(
    work: () => Promise<unknown>,
    name = '',
    { settles = this.#settles }: { settles?: boolean } = {},
  ): Promise<boolean> {
    if (this.held) return false;
    const restoreFocus = rememberFocus();
    this.busy = true;
    this.doing = name;
    this.error = '';
    try {
      await work();
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    } finally {
      this.busy = false;
      this.doing = '';
      if (settles) this.holdAWhile();
      void restoreFocus();
    }
  }

  /** Takes no press for a while, as after a run that settles: for work that alone knows it landed. */
  holdAWhile(): void {
    clearTimeout(this.#settled);
    this.settling = true;
    this.#settled = setTimeout(() => (this.settling = false), SETTLE_MS);
  }
}

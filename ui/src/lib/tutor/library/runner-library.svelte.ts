import { call } from '$lib/api';
import type { RunnerConfiguration, RunnerId } from '$lib/api/generated';
import { Action, holdPage, Reading } from '$lib/state';
import { SvelteMap } from 'svelte/reactivity';

/** By runner: what the learner changed and did not save, kept when the library goes. */
const unsavedSetups = new SvelteMap<string, RunnerConfiguration>();
holdPage(() => unsavedSetups.size > 0);

/** The setup of every runner that the learner has looked at, with its unsaved edits. */
export class RunnerLibrary {
  selected = $state('');
  notice = $state('');
  /** Grows when a key changes, since another key may see another catalogue. */
  catalogueRevision = $state(0);
  readonly freeOnly = new Reading<boolean>();
  readonly action = new Action();

  /** By runner, so a reply can only ever land on the runner it belongs to. */
  #configurations = $state<Partial<Record<string, RunnerConfiguration>>>({});
  readonly #opening = new Reading<void>();
  readonly #onchange: (runner: string) => Promise<void>;
  /** The runner chosen in the active tutor box. */
  readonly #active: () => string;
  /** What saving the active runner's setup means for the active tutor box. */
  readonly #activeSaved: string;

  constructor(
    onchange: (runner: string) => Promise<void>,
    active: () => string = () => '',
    activeSaved = 'Runner setup saved. The active tutor box has it selected already.',
  ) {
    this.#onchange = onchange;
    this.#active = active;
    this.#activeSaved = activeSaved;
  }

  get configuration(): RunnerConfiguration | undefined {
    return this.#configurations[this.selected];
  }

  /** Whether the selected runner's setup holds a change that is not saved. */
  get unsaved(): boolean {
    return unsavedSetups.has(this.selected);
  }

  /** The command that the custom runner's field shows, once the library has read it. */
  get customCommand(): string | undefined {
    return this.#configurations.custom?.custom_command;
  }

  get error(): string {
    return this.action.error || this.#opening.error || this.freeOnly.error;
  }

  async select(runner: string): Promise<void> {
    this.selected = runner;
    this.notice = '';
    this.action.error = '';
    void this.freeOnly.load(() => call('get_openrouter_free_only'));
    await this.#opening.load(async () => {
      if (this.#configurations[runner]) return;
      const unsaved = unsavedSetups.get(runner);
      const stored = unsaved ?? (await call('get_runner_configuration', { runner }));
      this.#configurations[runner] ??= stored;
    });
  }

  /** Reads the setups again, as a restore left them; one with unsaved edits keeps them as edits. */
  async reread(): Promise<void> {
    this.#configurations = {};
    await this.select(this.selected);
  }

  setShortlist(models: string[]): void {
    if (this.configuration) this.configuration.models = models;
    this.#keepUnsaved();
  }

  setCommand(command: string): void {
    if (this.configuration) this.configuration.custom_command = command;
    this.#keepUnsaved();
  }

  #keepUnsaved(): void {
    if (this.configuration) unsavedSetups.set(this.selected, $state.snapshot(this.configuration));
    this.notice = '';
  }

  async save(): Promise<void> {
    const { selected } = this;
    const configuration = $state.snapshot(this.configuration);
    if (!configuration) return;
    await this.#change('setup', async () => {
      this.#configurations[selected] = await call('save_runner_configuration', { configuration });
      unsavedSetups.delete(selected);
      return selected === this.#active()
        ? this.#activeSaved
        : 'Runner setup saved. Select it in the active tutor box when you are ready.';
    });
  }

  /** Saves what the learner changed in the runner's setup, if anything, as the tutor takes it. */
  async saveUnsaved(runner: string): Promise<void> {
    const configuration = unsavedSetups.get(runner);
    if (!configuration) return;
    this.#configurations[runner] = await call('save_runner_configuration', { configuration });
    unsavedSetups.delete(runner);
  }

  /** An empty value clears the key. */
  saveKey(runner: RunnerId, value: string): Promise<boolean> {
    return this.#change('key', async () => {
      await call('set_runner_key', { runner, value });
      this.catalogueRevision++;
      return value ? 'Provider key saved.' : 'Saved key cleared.';
    });
  }

  async setFreeOnly(freeOnly: boolean): Promise<void> {
    await this.#change('free', async () => {
      await call('set_openrouter_free_only', { freeOnly });
      this.freeOnly.set(freeOnly);
      return '';
    });
  }

  /** For what changed outside the library: a tool was installed, or a model downloaded. */
  async detect(): Promise<void> {
    await this.#change('detect', async () => '');
  }

  #change(name: string, work: () => Promise<string>): Promise<boolean> {
    const { selected } = this;
    return this.action.run(async () => {
      this.notice = '';
      const notice = await work();
      await this.#onchange(selected);
      if (selected === this.selected) this.notice = notice;
    }, name);
  }
}

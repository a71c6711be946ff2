import { call } from '$lib/api';
import type { RunnerConfiguration, RunnerId } from '$lib/api/generated';
import { copy, same } from '$lib/recovery/published';
import { Action, keepTyped, Reading } from '$lib/state';
import { SvelteMap } from 'svelte/reactivity';

/**
 * By runner: a setup that the learner changed and that differs from what the desk stores, kept
 * when the library goes for its next opening. It holds the page only through the library's mark,
 * so an edit left in a library nobody has open does not keep the page for as long as the desk runs.
 */
const unsavedSetups = new SvelteMap<string, RunnerConfiguration>();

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
  /** By runner: the setup as the desk last said it stores it. */
  #stored: Partial<Record<string, RunnerConfiguration>> = {};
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

  /** Whether the selected runner's setup differs from what the desk stores. */
  get unsaved(): boolean {
    return unsavedSetups.has(this.selected);
  }

  /** Every runner whose setup, as the learner left it, differs from what the desk stores. */
  get unsavedRunners(): string[] {
    return [...unsavedSetups.keys()];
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
      const stored = await call('get_runner_configuration', { runner });
      if (this.#configurations[runner]) return;
      this.#stored[runner] = stored;
      this.#configurations[runner] = copy(unsavedSetups.get(runner) ?? stored);
      this.#keepUnsaved(runner);
    });
  }

  /** Reads the setups again, as a restore left them; one with unsaved edits keeps them as edits. */
  async reread(): Promise<void> {
    this.#configurations = {};
    this.#stored = {};
    await this.select(this.selected);
  }

  setShortlist(models: string[]): void {
    if (this.configuration) this.configuration.models = models;
    this.#keepUnsaved(this.selected);
    this.notice = '';
  }

  setCommand(command: string): void {
    if (this.configuration) this.configuration.custom_command = command;
    this.#keepUnsaved(this.selected);
    this.notice = '';
  }

  /** Keeps the runner's setup for the next opening while it differs from what the desk stores. */
  #keepUnsaved(runner: string): void {
    const configuration = $state.snapshot(this.#configurations[runner]);
    const stored = this.#stored[runner];
    if (!configuration || !stored) return;
    if (same(configuration, stored)) unsavedSetups.delete(runner);
    else unsavedSetups.set(runner, configuration);
  }

  async save(): Promise<void> {
    const { selected } = this;
    if (!this.configuration) return;
    await this.#change('setup', async () => {
      await this.#send(selected, $state.snapshot(this.configuration)!);
      return selected === this.#active()
        ? this.#activeSaved
        : 'Runner setup saved. Select it in the active tutor box when you are ready.';
    });
  }

  /** Saves what the learner changed in the runner's setup, if anything, as the tutor takes it. */
  async saveUnsaved(runner: string): Promise<void> {
    const configuration = unsavedSetups.get(runner);
    if (configuration) await this.#send(runner, configuration);
  }

  /** What the learner changes while the save is on its way stays, and is not saved yet. */
  async #send(runner: string, configuration: RunnerConfiguration): Promise<void> {
    const stored = await call('save_runner_configuration', { configuration });
    this.#stored[runner] = stored;
    const shown = $state.snapshot(this.#configurations[runner]);
    this.#configurations[runner] = copy(shown ? keepTyped(shown, configuration, stored) : stored);
    this.#keepUnsaved(runner);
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

import { call } from '$lib/api';
import type { RunnerConfiguration, RunnerId } from '$lib/api/generated';
import { Action, Reading } from '$lib/state';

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

  constructor(onchange: (runner: string) => Promise<void>, active: () => string = () => '') {
    this.#onchange = onchange;
    this.#active = active;
  }

  get configuration(): RunnerConfiguration | undefined {
    return this.#configurations[this.selected];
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
      this.#configurations[runner] ??= stored;
    });
  }

  setShortlist(models: string[]): void {
    if (this.configuration) this.configuration.models = models;
    this.notice = '';
  }

  setCommand(command: string): void {
    if (this.configuration) this.configuration.custom_command = command;
    this.notice = '';
  }

  async save(): Promise<void> {
    const { selected } = this;
    const configuration = $state.snapshot(this.configuration);
    if (!configuration) return;
    await this.#change('setup', async () => {
      this.#configurations[selected] = await call('save_runner_configuration', { configuration });
      return selected === this.#active()
        ? 'Runner setup saved. The active tutor box has it selected already.'
        : 'Runner setup saved. Select it in the active tutor box when you are ready.';
    });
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

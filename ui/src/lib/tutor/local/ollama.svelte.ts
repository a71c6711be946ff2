import { call } from '$lib/api';
import type { ConnectionTest, LocalStatus, PullState } from '$lib/api/generated';
import { Action, Reading } from '$lib/state';
import { sameModel } from './models';

/** The Ollama of this machine: its models, its downloads, and one action on them at a time. */
export class Ollama {
  readonly action = new Action();
  notice = $state('');
  lastTest = $state.raw<{ model: string; result: ConnectionTest } | null>(null);

  readonly #reading = new Reading<[LocalStatus, PullState[]]>();
  readonly #onchange: () => void;

  readonly status = $derived(this.#reading.value?.[0]);
  readonly downloads = $derived(this.#reading.value?.[1] ?? []);
  readonly unfinished = $derived(this.downloads.filter(({ done }) => !done));
  readonly canDownload = $derived(!this.action.busy && this.status?.running === true);

  constructor(onchange: () => void) {
    this.#onchange = onchange;
  }

  get reading(): boolean {
    return this.#reading.loading;
  }

  get error(): string {
    return this.action.error || this.#reading.error;
  }

  has(model: string): boolean {
    return this.status?.models.some(({ name }) => sameModel(name, model)) ?? false;
  }

  isDownloading(model: string): boolean {
    return this.unfinished.some((pull) => sameModel(pull.model, model));
  }

  /** Downloads first: a model whose download has ended is then sure to be listed. */
  read(): Promise<void> {
    return this.#reading.load(async () => {
      const downloads = await call('get_local_pulls');
      return [await call('get_local_models'), downloads];
    });
  }

  install(): Promise<boolean> {
    return this.#run('install', () => call('install_local_runner'));
  }

  start(): Promise<boolean> {
    return this.#run('start', async () => {
      await call('start_local_runner');
      return 'Ollama is running.';
    });
  }

  download(model: string): Promise<boolean> {
    return this.#run('download', async () => {
      await call('pull_local_model', { model });
      return 'The download continues while you use the rest of your desk.';
    });
  }

  test(model: string): Promise<boolean> {
    return this.#run(`test ${model}`, async () => {
      const result = await call('test_agent_connection', { agent: 'ollama', customBin: '', model });
      this.lastTest = { model, result };
      return '';
    });
  }

  remove(model: string): Promise<boolean> {
    return this.#run('remove', async () => {
      await call('remove_local_model', { model });
      return `Removed ${model}.`;
    });
  }

  #run(name: string, work: () => Promise<string>): Promise<boolean> {
    return this.action.run(async () => {
      this.notice = '';
      this.notice = await work();
      await this.read();
      this.#onchange();
    }, name);
  }
}

import { errorText } from '$lib/api';

interface Entry<Save> {
  save: Save;
  /** The text of its last failure, or null while it has not failed. */
  failure: string | null;
}

/** Sends saves one after another. One that fails stays, and goes again with the next. */
export class SaveQueue<Save> {
  #pending = $state.raw<Entry<Save>[]>([]);
  #sending: Promise<void> = Promise.resolve();

  constructor(private readonly send: (save: Save) => Promise<unknown>) {}

  get status(): 'saved' | 'saving' | 'error' {
    if (this.#pending.some(({ failure }) => failure !== null)) return 'error';
    return this.#pending.length > 0 ? 'saving' : 'saved';
  }

  get error(): string {
    return this.#pending.findLast(({ failure }) => failure !== null)?.failure ?? '';
  }

  /** Queues a save in place of the pending ones that it makes obsolete. */
  add(save: Save, replaces: (older: Save) => boolean): void {
    this.#pending = [
      ...this.#pending.filter((entry) => !replaces(entry.save)),
      { save, failure: null },
    ];
    void this.#sendPending();
  }

  /** Waits until everything is saved, also what is queued meanwhile, or throws why it is not. */
  async flush(): Promise<void> {
    await this.#sendPending();
    while (this.status === 'saving') await this.#sending;
    if (this.status === 'error')
      throw new Error(this.error || 'Saved answers could not be stored. Try again.');
  }

  #sendPending(): Promise<void> {
    return (this.#sending = this.#sending.then(async () => {
      for (const { save } of this.#pending) await this.#attempt(save);
    }));
  }

  async #attempt(save: Save): Promise<void> {
    if (!this.#pending.some((entry) => entry.save === save)) return;
    try {
      await this.send(save);
      this.#pending = this.#pending.filter((entry) => entry.save !== save);
    } catch (failure) {
      this.#pending = this.#pending.map((entry) =>
        entry.save === save ? { save, failure: errorText(failure) } : entry,
      );
    }
  }
}

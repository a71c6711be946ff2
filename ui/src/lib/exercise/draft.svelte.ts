import { call } from '$lib/api';
import { ownerKey, type LessonOwner } from '$lib/lesson/owner';
import { localPreferences } from '$lib/state';

const SAVE_DELAY_MS = 700;

/** Saves an exercise's draft as it is typed. The device holds a copy until the desk has it. */
export class DraftSaver {
  status = $state<'idle' | 'saving' | 'saved' | 'error'>('idle');

  readonly #owner: LessonOwner;
  readonly #copyKey: string;
  /** The newest text that is neither saved nor on its way. */
  #pending: string | null = null;
  #edits = 0;
  #timer?: ReturnType<typeof setTimeout>;
  #sending: Promise<void> = Promise.resolve();

  constructor(owner: LessonOwner) {
    this.#owner = owner;
    this.#copyKey = `vellacord:unsaved-exercise:${ownerKey(owner)}`;
  }

  /** Waits for the saves under way, and forgets their status: for a workspace that opens. */
  async reset(): Promise<void> {
    await this.#sending;
    this.status = 'idle';
  }

  /** The text that never reached the desk, if there is one. */
  get recoveryCopy(): string | null {
    return localPreferences.get(this.#copyKey) ?? this.#pending;
  }

  schedule(text: string): void {
    localPreferences.set(this.#copyKey, text);
    this.#pending = text;
    this.#edits++;
    this.status = 'saving';
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.send(), SAVE_DELAY_MS);
  }

  /** Sends what is pending now, after the earlier saves. A failure shows in `status`. */
  send(): Promise<void> {
    clearTimeout(this.#timer);
    const [text, edit] = [this.#pending, this.#edits];
    this.#pending = null;
    if (text !== null) this.#sending = this.#sending.then(() => this.#save(text, edit));
    return this.#sending;
  }

  async #save(draft: string, edit: number): Promise<void> {
    try {
      await call('save_exercise_draft', { ...this.#owner, draft });
      if (edit !== this.#edits) return;
      localPreferences.remove(this.#copyKey);
      this.status = 'saved';
    } catch {
      if (edit !== this.#edits) return;
      this.#pending = draft;
      this.status = 'error';
    }
  }
}

const savers: Record<string, DraftSaver> = {};

/** One for each owner, outliving its workspace, so that two saves of a draft never overlap. */
export function draftSaver(owner: LessonOwner): DraftSaver {
  return (savers[ownerKey(owner)] ??= new DraftSaver(owner));
}

export function sendDraft(owner: LessonOwner): Promise<void> {
  return draftSaver(owner).send();
}

/** Sends the draft, and fails when the desk does not have it: before the lesson's work closes. */
export async function storeDraft(owner: LessonOwner): Promise<void> {
  const saver = draftSaver(owner);
  await saver.send();
  if (saver.status === 'error')
    throw new Error('Save the exercise draft before submitting the check.');
}

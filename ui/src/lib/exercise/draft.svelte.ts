import { call } from '$lib/api';
import { ownerKey, type LessonOwner } from '$lib/lesson/owner';
import { TypedCopy } from '$lib/lesson/typed-copy';

const SAVE_DELAY_MS = 700;

/** Saves an exercise's draft as it is typed. The device holds a copy until the desk has it. */
export class DraftSaver {
  status = $state<'idle' | 'saving' | 'saved' | 'error'>('idle');

  readonly #owner: LessonOwner;
  readonly #copy: TypedCopy;
  /** The newest text that is neither saved nor on its way. */
  #pending: string | null = null;
  #edits = 0;
  #timer?: ReturnType<typeof setTimeout>;
  #sending: Promise<void> = Promise.resolve();

  constructor(owner: LessonOwner) {
    this.#owner = owner;
    this.#copy = new TypedCopy('exercise', owner);
  }

  /** Waits for the saves under way, and forgets their status: for a workspace that opens. */
  async reset(): Promise<void> {
    await this.#sending;
    this.status = 'idle';
  }

  /** The text that never reached the desk, if there is one. */
  get recoveryCopy(): string | null {
    return this.#copy.read() ?? this.#pending;
  }

  schedule(text: string): void {
    this.#copy.keep(text);
    this.#pending = text;
    this.#edits++;
    this.status = 'saving';
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.send(), SAVE_DELAY_MS);
  }

  /** Nothing waits to be sent, and the last save reached the desk. */
  get settled(): boolean {
    return this.#pending === null && this.status !== 'saving' && this.status !== 'error';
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
      this.#copy.drop();
      this.status = 'saved';
    } catch {
      if (edit !== this.#edits) return;
      this.#pending = draft;
      this.status = 'error';
    }
  }
}

const savers: Record<string, DraftSaver> = {};
/** How many open workspaces show each owner's exercise. */
const holders: Record<string, number> = {};

/** One for each owner, outliving its workspace, so that two saves of a draft never overlap. */
export function draftSaver(owner: LessonOwner): DraftSaver {
  return (savers[ownerKey(owner)] ??= new DraftSaver(owner));
}

/**
 * Keeps the owner's saver for a workspace that shows its exercise. What it gives back, for the
 * workspace's end, sends the draft; once that is stored and no workspace shows the exercise, the
 * saver is let go, so that the page keeps nothing of each lesson it has left.
 */
export function holdDraft(owner: LessonOwner): () => Promise<void> {
  const key = ownerKey(owner);
  const saver = draftSaver(owner);
  holders[key] = (holders[key] ?? 0) + 1;
  return async () => {
    const left = (holders[key] ?? 1) - 1;
    if (left > 0) holders[key] = left;
    else delete holders[key];
    await saver.send();
    if (!(key in holders) && saver.settled && savers[key] === saver) delete savers[key];
  };
}

/** Sends what the owner's saver holds. A saver already let go had nothing left to send. */
export async function sendDraft(owner: LessonOwner): Promise<void> {
  await savers[ownerKey(owner)]?.send();
}

/** Sends the draft, and fails when the desk does not have it: before the lesson's work closes. */
export async function storeDraft(owner: LessonOwner): Promise<void> {
  const saver = savers[ownerKey(owner)];
  if (!saver) return;
  await saver.send();
  if (saver.status === 'error')
    throw new Error('Save the exercise draft before submitting the check.');
}

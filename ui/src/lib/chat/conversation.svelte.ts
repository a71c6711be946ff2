import { call, errorText } from '$lib/api';
import type { ChatTurn } from '$lib/api/generated';
import type { LessonOwner } from '$lib/lesson';
import { Reading } from '$lib/state';

const STARTERS = [
  'Explain the hardest mechanism more simply.',
  'Show me a small runnable example.',
  'Connect this course to the exercise.',
  'Check whether I understand the core idea.',
];

/** The learner's questions about one lesson, and the tutor's answers. */
export class Conversation {
  sending = $state(false);
  /** The question being sent. It stays after a failure, to be sent again. */
  pending = $state('');
  /** For assistive technology: the newest answer or failure. */
  announcement = $state('');

  readonly #thread = new Reading<ChatTurn[]>();
  #sendError = $state('');
  #loaded = false;

  constructor(private readonly owner: LessonOwner) {}

  get turns(): ChatTurn[] {
    return this.#thread.value ?? [];
  }

  get loading(): boolean {
    return this.#thread.loading;
  }

  get error(): string {
    if (this.pending || !this.#thread.error) return this.#sendError;
    return `Could not load this conversation: ${this.#thread.error}`;
  }

  get suggestions(): readonly string[] {
    if (this.loading || this.sending || this.error) return [];
    if (this.turns.length === 0) return STARTERS;
    return this.turns.findLast(({ role }) => role === 'assistant')?.follow_ups ?? [];
  }

  /** Reads the thread, the first time only. */
  open(): void {
    if (!this.#loaded) void this.#load();
  }

  async send(text: string): Promise<void> {
    const message = text.trim();
    if (!message || this.sending) return;
    this.#sendError = '';
    this.pending = message;
    this.sending = true;
    try {
      this.#thread.set(await call('send_chat_message', { ...this.owner, message }));
      this.pending = '';
      this.announcement = this.turns.at(-1)?.content ?? '';
    } catch (failure) {
      this.#sendError = errorText(failure);
      this.announcement = `Could not get an answer: ${this.#sendError}`;
    } finally {
      this.sending = false;
    }
  }

  retry(): Promise<void> {
    return this.pending ? this.send(this.pending) : this.#load();
  }

  #load(): Promise<void> {
    this.#loaded = true;
    return this.#thread.load(() => call('get_chat', this.owner));
  }
}

import { call } from '$lib/api';
import type { ExerciseView } from '$lib/api/generated';
import type { LessonOwner } from '$lib/lesson/owner';
import { Action } from '$lib/state';
import { draftSaver, type DraftSaver } from './draft.svelte';
import { joinReflection, splitReflection } from './reflection';

/** How long the answers wait after the last keystroke before they are kept with the lesson. */
const ANSWERS_DELAY_MS = 700;

const FILL_IN_ALL =
  'Fill in all three: what proves it works, the trade-off you chose, and what breaks at 10×.';

/** The learner's work on one exercise: the draft, the three reflections and the completion. */
export class Practice {
  readonly owner: LessonOwner;
  readonly exercise: ExerciseView;
  readonly saver: DraftSaver;
  readonly answers: string[];
  readonly completion = new Action();
  completed: boolean;
  /** The last completion reached the desk. */
  recorded = $state(false);
  #draft: string;
  /** The answers changed since they were last sent. */
  #answersEdited = false;
  #answersTimer?: ReturnType<typeof setTimeout>;
  #sendingAnswers: Promise<void> = Promise.resolve();

  /** Null for a lesson without an exercise. */
  static async open(owner: LessonOwner, readonly: boolean): Promise<Practice | null> {
    const saver = draftSaver(owner);
    await saver.reset();
    const exercise = await call('get_exercise', owner);
    if (!exercise) return null;
    if (saver.recoveryCopy !== null && !readonly) saver.schedule(saver.recoveryCopy);
    return new Practice(owner, exercise);
  }

  private constructor(owner: LessonOwner, exercise: ExerciseView) {
    this.owner = owner;
    this.exercise = exercise;
    this.saver = draftSaver(owner);
    this.answers = $state(splitReflection(exercise.reflection));
    this.completed = $state(exercise.completed);
    this.#draft = $state(
      this.saver.recoveryCopy ?? (exercise.draft || exercise.starter_code) ?? '',
    );
  }

  get draft(): string {
    return this.#draft;
  }

  set draft(text: string) {
    this.#draft = text;
    this.saver.schedule(text);
  }

  /** Why the last completion failed, for as long as that still holds. */
  get completionError(): string {
    const { error } = this.completion;
    return error === FILL_IN_ALL && this.answers.every((answer) => answer.trim()) ? '' : error;
  }

  /**
   * For every keystroke in an answer. Until the practice is marked complete, the answers are kept
   * with the lesson as they are typed, so that leaving it loses none; the answers of a completed
   * practice are recorded evidence, changed only by updating it.
   */
  noteAnswers(): void {
    if (this.completed) return;
    this.#answersEdited = true;
    clearTimeout(this.#answersTimer);
    this.#answersTimer = setTimeout(() => void this.keepAnswers(), ANSWERS_DELAY_MS);
  }

  /** Sends the answers typed since the last send, after the sends under way: when the work closes. */
  keepAnswers(): Promise<void> {
    clearTimeout(this.#answersTimer);
    if (!this.#answersEdited || this.completed) return this.#sendingAnswers;
    this.#answersEdited = false;
    const reflection = joinReflection(this.answers);
    this.#sendingAnswers = this.#sendingAnswers.then(async () => {
      try {
        await call('save_exercise_completion', { ...this.owner, completed: false, reflection });
      } catch {
        // Tried again with the next keystroke, or when the work closes.
        this.#answersEdited = true;
      }
    });
    return this.#sendingAnswers;
  }

  async setCompleted(completed: boolean): Promise<void> {
    this.recorded = false;
    // The completion carries the answers, and lands after any earlier send of them.
    clearTimeout(this.#answersTimer);
    this.#answersEdited = false;
    await this.#sendingAnswers;
    this.recorded = await this.completion.run(async () => {
      if (completed && this.answers.some((answer) => !answer.trim())) {
        throw new Error(FILL_IN_ALL);
      }
      const reflection = joinReflection(this.answers);
      await this.saver.send();
      if (this.saver.status === 'error')
        throw new Error('Save the exercise draft before marking it complete.');
      await call('save_exercise_completion', { ...this.owner, completed, reflection });
      this.completed = completed;
    });
    // Answers that a refused completion did not store are still to be kept.
    if (!this.recorded && !this.completed) this.#answersEdited = true;
  }
}

import { call } from '$lib/api';
import type { ExerciseView } from '$lib/api/generated';
import { ownerKey, type LessonOwner } from '$lib/lesson/owner';
import { dropCopies, TypedCopy } from '$lib/lesson/typed-copy';
import { Action } from '$lib/state';
import { draftSaver, type DraftSaver } from './draft.svelte';
import { joinReflection, splitReflection } from './reflection';

/** How long the answers wait after the last keystroke before they are kept with the lesson. */
const ANSWERS_DELAY_MS = 700;

/** The practice that each owner's open workspace shows, by the owner's key. */
const shown: Record<string, Practice> = {};

const FILL_IN_ALL =
  'Fill in all three: what proves it works, the trade-off you chose, and what breaks at 10×.';

/**
 * The learner's work on one exercise: the draft, the three reflections and the completion. The
 * device holds a copy of answers typed until the desk has them, so that a page that goes before
 * they are sent (a quit, a reload) shows them again.
 */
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
  /** The answers as the desk stores them. */
  #stored: string;
  readonly #copy: TypedCopy;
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
    // What the device kept is shown only where the learner can still change it.
    if (readonly) dropCopies(owner);
    else if (saver.recoveryCopy !== null) saver.schedule(saver.recoveryCopy);
    const practice = new Practice(owner, exercise, readonly);
    shown[ownerKey(owner)] = practice;
    if (!readonly) void practice.keepAnswers();
    return practice;
  }

  /** For the workspace's end: the answers typed go to the desk. */
  close(): Promise<void> {
    if (shown[ownerKey(this.owner)] === this) delete shown[ownerKey(this.owner)];
    return this.keepAnswers();
  }

  private constructor(owner: LessonOwner, exercise: ExerciseView, readonly: boolean) {
    this.owner = owner;
    this.exercise = exercise;
    this.saver = draftSaver(owner);
    this.#copy = new TypedCopy('answers', owner);
    this.#stored = $state(joinReflection(splitReflection(exercise.reflection)));
    const copy = readonly ? null : this.#copy.read();
    this.answers = $state(splitReflection(copy ?? exercise.reflection));
    this.completed = $state(exercise.completed);
    this.#answersEdited = copy !== null && !exercise.completed;
    const stored = (exercise.draft || exercise.starter_code) ?? '';
    this.#draft = $state((readonly ? null : this.saver.recoveryCopy) ?? stored);
  }

  /**
   * Whether the answers shown differ from those the desk stores while nothing will send them: a
   * completed practice's, which only an update of its evidence records.
   */
  get answersUnrecorded(): boolean {
    return this.completed && joinReflection(this.answers) !== this.#stored;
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
    this.#keepCopy();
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
        this.#stored = reflection;
        this.#keepCopy();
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
      this.#stored = reflection;
      this.completed = completed;
      this.#keepCopy();
    });
    // Answers that a refused completion did not store are still to be kept.
    if (!this.recorded && !this.completed) this.#answersEdited = true;
  }

  /** Answers typed that the desk does not have, and that nothing is sending now. */
  get answersWaiting(): boolean {
    return this.#answersEdited && !this.completed;
  }

  /** The device's copy holds the answers shown while they differ from those the desk stores. */
  #keepCopy(): void {
    const shown = joinReflection(this.answers);
    if (shown === this.#stored) this.#copy.drop();
    else this.#copy.keep(shown);
  }
}

/** Sends the answers the owner's practice shows, and fails when the desk does not have them. */
export async function storeAnswers(owner: LessonOwner): Promise<void> {
  const practice = shown[ownerKey(owner)];
  if (!practice) return;
  await practice.keepAnswers();
  if (practice.answersWaiting)
    throw new Error('Save the practice answers before submitting the check.');
}

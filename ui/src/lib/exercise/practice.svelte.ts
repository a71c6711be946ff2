import { call } from '$lib/api';
import type { ExerciseView } from '$lib/api/generated';
import type { LessonOwner } from '$lib/lesson/owner';
import { Action } from '$lib/state';
import { draftSaver, type DraftSaver } from './draft.svelte';
import { joinReflection, splitReflection } from './reflection';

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

  async setCompleted(completed: boolean): Promise<void> {
    this.recorded = false;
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
  }
}

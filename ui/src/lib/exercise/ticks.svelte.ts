import { ownerKey, type LessonOwner } from '$lib/lesson/owner';
import { localPreferences } from '$lib/state';
import type { Instructions } from './instructions';

type List = 'steps' | 'done';

/** The ticked steps and criteria of an exercise. They are kept on this device only. */
export class Ticks {
  readonly steps: boolean[];
  readonly done: boolean[];
  readonly #key: string;

  constructor(owner: LessonOwner, { steps, doneWhen }: Instructions) {
    this.#key = `vellacord-exercise-ticks:${owner.studySessionId ?? ownerKey(owner)}`;
    const stored = this.#stored();
    this.steps = $state(steps.map((_, index) => stored?.steps?.[index] === true));
    this.done = $state(doneWhen.map((_, index) => stored?.done?.[index] === true));
  }

  toggle(list: List, index: number): void {
    this[list][index] = !this[list][index];
    localPreferences.set(this.#key, JSON.stringify({ steps: this.steps, done: this.done }));
  }

  #stored(): Partial<Record<List, unknown[]>> | null {
    try {
      return JSON.parse(localPreferences.get(this.#key) ?? 'null');
    } catch {
      return null;
    }
  }
}

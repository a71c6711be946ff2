import { Action } from '$lib/state';
import { store } from '$lib/store';
import type { ClassState } from './class-list';

/** Why a start of a paused class waits, wherever its control stands. */
export const PAUSED = 'The class is paused: activate it to start a lesson.';

/** Opens a class's lesson, from its header or from its schedule. */
export class Starter {
  readonly #opening = new Action({ settles: true });

  constructor(private readonly course: () => ClassState) {}

  get opening(): boolean {
    return this.#opening.busy;
  }

  /** For each control that starts the lesson. */
  get holds(): (control: HTMLElement) => void {
    return this.#opening.holds;
  }

  /** Whether this lesson is opening, or any is being prepared. */
  get working(): boolean {
    return this.opening || store.preparingClass !== null;
  }

  /** Says which other class holds the desk; empty when none does. */
  get held(): string {
    const holder = store.heldByOtherClass(this.course().subject_id);
    if (holder === null) return '';
    return `A focused ${store.program(holder)?.label ?? holder} session holds the desk.`;
  }

  /** Why a start waits, for its control to say; empty when nothing but a press just made holds it. */
  get waitsFor(): string {
    if (this.held) return this.held;
    const { subject_id, enabled, session } = this.course();
    if (!enabled && !session) return PAUSED;
    const preparing = store.preparingClass;
    if (!preparing) return '';
    return preparing.subjectId === subject_id
      ? 'Its lesson is being prepared.'
      : `A ${preparing.label} lesson is being prepared.`;
  }

  /** Why a start from the schedule, of a study time or a missed appointment, waits: as above, and
   * also while the class is paused, which rings none of its times. */
  get scheduleWaitsFor(): string {
    return this.waitsFor || (this.course().enabled ? '' : PAUSED);
  }

  /** Whether a start is ignored now: also for a moment after the last one landed. */
  get blocked(): boolean {
    return this.working || this.#opening.held || this.held !== '';
  }

  start(slotId: number | null = null, appointmentId: string | null = null): void {
    const { subject_id, session, unprepared, completed } = this.course();
    void this.#opening.run(() =>
      session && !unprepared
        ? store.continueClass(subject_id)
        : store.startClass(subject_id, slotId, completed, appointmentId),
    );
  }
}

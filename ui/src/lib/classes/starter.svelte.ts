import { Action } from '$lib/state';
import { store } from '$lib/store';
import { BEING_PREPARED } from '$lib/store/sessions';
import type { ClassState } from './class-list';
import { heldBy, PAUSED, scheduledStartWaitsFor, startWaitsFor } from './start-waits';

export { PAUSED };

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

  /** Whether this class's start is on its way: its lesson opening here, or being prepared. Another
   * class's preparation holds none of this class's controls but the starts that would write a
   * lesson, which `waitsFor` says. */
  get working(): boolean {
    return this.opening || store.preparingClass?.subjectId === this.course().subject_id;
  }

  /** Says which other class holds the desk; empty when none does. */
  get held(): string {
    return heldBy(this.course().subject_id);
  }

  /** Why a start waits, for its control to say; empty when nothing but a press just made holds it. */
  get waitsFor(): string {
    const { subject_id, enabled, session, standing, unprepared } = this.course();
    // As `start` does: a written lesson is resumed, and waits for no other being written.
    const waits = startWaitsFor({
      subjectId: subject_id,
      paused: !enabled && !session,
      opensLesson: !session || unprepared,
    });
    // Also a lesson that the desk writes ahead of its study time.
    return waits || (standing === 'preparing' ? BEING_PREPARED : '');
  }

  /** Why a start from the schedule, of a study time or a missed appointment, waits: as above, and
   * also while the class is paused, which rings none of its times. */
  get scheduleWaitsFor(): string {
    const { subject_id, enabled, session } = this.course();
    return scheduledStartWaitsFor(subject_id, enabled, Boolean(session));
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

import { call, errorText } from '$lib/api';
import type {
  ActiveClassroomSessionView,
  AppointmentView,
  BlockView,
  ClassroomSlotView,
} from '$lib/api/generated';
import { scheduledStartWaitsFor, startWaitsFor } from '$lib/classes/start-waits';
import { Action } from '$lib/state';
import { awaitsLesson, store } from '$lib/store';
import { BEING_PREPARED } from '$lib/store/sessions';

/**
 * What can be done on Today. One action guards every start, so two presses start one thing; the
 * appointments' pause has its own, as it need not wait for a lesson being written.
 */
export class TodayActions {
  readonly #action = new Action();
  readonly #pausing = new Action({ settles: true });
  /** For the control of the toggle: `setPaused`. */
  readonly holds = this.#pausing.holds;

  get busy(): boolean {
    return this.#action.busy;
  }

  /** Why a start of the class waits, for its control to say; each start here is one of its
   * schedule, or a review. Empty when nothing holds it but a press under way: `busy`. */
  waitsFor(subjectId: string): string {
    const enabled = store.program(subjectId)?.enabled ?? false;
    const open = store.state?.active_classroom_sessions.some(
      (each) => each.subject_id === subjectId,
    );
    return scheduledStartWaitsFor(subjectId, enabled, open ?? false);
  }

  /** Why going on with a saved lesson waits: one that is ready is resumed meanwhile, and one
   * that the desk is writing, also ahead of its study time, waits for that. */
  continueWaitsFor(session: ActiveClassroomSessionView): string {
    const { subject_id: subjectId } = session;
    const waits = startWaitsFor({ subjectId, paused: false, opensLesson: awaitsLesson(session) });
    return waits || (session.preparation === 'preparing' ? BEING_PREPARED : '');
  }

  start({ subject_id, id, occurrence_id }: ClassroomSlotView) {
    return this.#run(() => store.startClass(subject_id, id, isOver(subject_id), occurrence_id));
  }

  makeUp({ course_id, id }: AppointmentView) {
    return this.#run(() => store.startClass(course_id, null, isOver(course_id), id));
  }

  startTopic({ course_id, occurrence_id }: BlockView) {
    return this.#run(() => store.startClass(course_id, null, false, occurrence_id));
  }

  startReview(subjectId: string, occurrenceId: string | null = null) {
    return this.#run(() => store.startReview(subjectId, occurrenceId));
  }

  continue({ subject_id }: ActiveClassroomSessionView) {
    return this.#run(() => store.continueClass(subject_id));
  }

  endBlock({ occurrence_id }: BlockView) {
    return this.command(() => call('end_block', { occurrenceId: occurrence_id }));
  }

  skip({ id }: AppointmentView) {
    return this.command(() => call('skip_appointment', { occurrenceId: id }));
  }

  setPaused(paused: boolean) {
    return this.command(() => call(paused ? 'pause_schedule' : 'resume_schedule'), this.#pausing);
  }

  /** Sends a command that opens no lesson, and reads what it changed. */
  command(send: () => Promise<unknown>, action = this.#action) {
    const work = async () => {
      await send().catch((failure) => (store.error = errorText(failure)));
      await store.refresh();
    };
    return this.#run(work, action);
  }

  async #run(work: () => Promise<void>, action = this.#action): Promise<void> {
    if (!(await action.run(work)) && action.error) store.error = action.error;
  }
}

/** A class that is completed goes on by revisiting its topics. */
function isOver(subjectId: string): boolean {
  return store.program(subjectId)?.completed ?? false;
}

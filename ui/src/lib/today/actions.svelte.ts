import { SvelteMap } from 'svelte/reactivity';
import { call, errorText } from '$lib/api';
import type {
  ActiveClassroomSessionView,
  AlarmView,
  AppointmentView,
  BlockView,
  ClassroomSlotView,
} from '$lib/api/generated';
import { scheduledStartWaitsFor, startWaitsFor } from '$lib/classes/start-waits';
import { Action } from '$lib/state';
import { awaitsLesson, store } from '$lib/store';
import { BEING_PREPARED } from '$lib/store/sessions';

/** Why a control of a class waits while a press on that class is on its way. */
export const PRESS_UNDER_WAY = 'The last press on this class is on its way.';

/**
 * What can be done on Today. Each class has one action that guards its starts and commands, so
 * that two presses on a class do one thing; a press on one class holds no other class's
 * controls, whose own reasons say what does (another lesson being prepared, say). The
 * appointments' pause has its own, as it need not wait for a lesson being written.
 */
export class TodayActions {
  readonly #actions = new SvelteMap<string, Action>();
  readonly #pausing = new Action({ settles: true });
  /** For the control of the toggle: `setPaused`. */
  readonly holds = this.#pausing.holds;

  /** Whether a press on the class is on its way, which holds the class's other controls. */
  busyFor(subjectId: string): boolean {
    return this.#actions.get(subjectId)?.busy ?? false;
  }

  /** Why a start of the class waits, for its control to say; each start here is one of its
   * schedule, or a review. Empty when nothing holds it. */
  waitsFor(subjectId: string): string {
    const enabled = store.program(subjectId)?.enabled ?? false;
    const open = store.state?.active_classroom_sessions.some(
      (each) => each.subject_id === subjectId,
    );
    return scheduledStartWaitsFor(subjectId, enabled, open ?? false) || this.#pressed(subjectId);
  }

  /** Why going on with a saved lesson waits: one that is ready is resumed meanwhile, and one
   * that the desk is writing, also ahead of its study time, waits for that. */
  continueWaitsFor(session: ActiveClassroomSessionView): string {
    const { subject_id: subjectId } = session;
    const waits = startWaitsFor({ subjectId, paused: false, opensLesson: awaitsLesson(session) });
    return (
      waits ||
      (session.preparation === 'preparing' ? BEING_PREPARED : '') ||
      this.#pressed(subjectId)
    );
  }

  start({ subject_id, id, occurrence_id }: ClassroomSlotView) {
    return this.#run(this.#of(subject_id), () =>
      store.startClass(subject_id, id, isOver(subject_id), occurrence_id),
    );
  }

  makeUp({ course_id, id }: AppointmentView) {
    return this.#run(this.#of(course_id), () =>
      store.startClass(course_id, null, isOver(course_id), id),
    );
  }

  startTopic({ course_id, occurrence_id }: BlockView) {
    return this.#run(this.#of(course_id), () =>
      store.startClass(course_id, null, false, occurrence_id),
    );
  }

  startReview(subjectId: string, occurrenceId: string | null = null) {
    return this.#run(this.#of(subjectId), () => store.startReview(subjectId, occurrenceId));
  }

  continue({ subject_id }: ActiveClassroomSessionView) {
    return this.#run(this.#of(subject_id), () => store.continueClass(subject_id));
  }

  endBlock({ course_id, occurrence_id }: BlockView) {
    return this.#command(this.#of(course_id), () =>
      call('end_block', { occurrenceId: occurrence_id }),
    );
  }

  skip({ course_id, id }: AppointmentView) {
    return this.#command(this.#of(course_id), () => call('skip_appointment', { occurrenceId: id }));
  }

  snooze({ course_id, occurrence_id }: AlarmView, minutes: number) {
    return this.#command(this.#of(course_id), () =>
      call('snooze_alarm', { occurrenceId: occurrence_id, minutes }),
    );
  }

  setPaused(paused: boolean) {
    return this.#command(this.#pausing, () => call(paused ? 'pause_schedule' : 'resume_schedule'));
  }

  #pressed(subjectId: string): string {
    return this.busyFor(subjectId) ? PRESS_UNDER_WAY : '';
  }

  #of(subjectId: string): Action {
    let action = this.#actions.get(subjectId);
    if (!action) this.#actions.set(subjectId, (action = new Action()));
    return action;
  }

  /** Sends a command that opens no lesson, and reads what it changed. */
  #command(action: Action, send: () => Promise<unknown>) {
    return this.#run(action, async () => {
      await send().catch((failure) => (store.error = errorText(failure)));
      await store.refresh();
    });
  }

  async #run(action: Action, work: () => Promise<void>): Promise<void> {
    if (!(await action.run(work)) && action.error) store.error = action.error;
  }
}

/** A class that is completed goes on by revisiting its topics. */
function isOver(subjectId: string): boolean {
  return store.program(subjectId)?.completed ?? false;
}

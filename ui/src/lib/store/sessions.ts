import type {
  ActiveClassroomSessionView,
  ClassroomSlotView,
  LessonPreparation,
} from '$lib/api/generated';

/** Why a start of a class whose own lesson is being written waits. */
export const BEING_PREPARED = 'Its lesson is being prepared.';

/** Whether the session has no lesson yet, so that there is nothing to resume. */
export function awaitsLesson({ runtime, lifecycle }: ActiveClassroomSessionView): boolean {
  return runtime === 'study' && (lifecycle === 'planned' || lifecycle === 'preparing');
}

/**
 * How the writing of a saved lesson stands, as the desk tells it: only a `stalled` one waits for the
 * learner's start, after a failure or a quit that no study time takes up. `preparing` names the
 * class whose lesson a start from this page is writing, before the desk has told it.
 */
export function lessonStanding(
  session: ActiveClassroomSessionView,
  preparing: string | undefined,
): LessonPreparation {
  if (!awaitsLesson(session)) return 'written';
  if (session.preparation === 'preparing' || preparing === session.subject_id) return 'preparing';
  return session.preparation === 'queued' ? 'queued' : 'stalled';
}

/**
 * The study time that a session which has never been opened is started for. A session answers the
 * appointment it was prepared for however it is opened; one that the learner planned answers the
 * study time only when it is started for it.
 */
export function waitingStudyTime(
  session: ActiveClassroomSessionView,
  slots: ClassroomSlotView[],
): ClassroomSlotView | undefined {
  const ready = session.lifecycle === 'ready';
  if (!ready && !awaitsLesson(session)) return undefined;
  const own = slots.filter((slot) => slot.subject_id === session.subject_id && slot.enabled);
  const due = own.find((slot) => slot.owed);
  return ready ? (due ?? own.find((slot) => slot.disposition === 'scheduled')) : due;
}

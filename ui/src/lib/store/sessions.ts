import type { ActiveClassroomSessionView, ClassroomSlotView } from '$lib/api/generated';

/** Why a start of a class whose own lesson is being written waits. */
export const BEING_PREPARED = 'Its lesson is being prepared.';

/** Whether the session has no lesson yet, so that there is nothing to resume. */
export function awaitsLesson({ runtime, lifecycle }: ActiveClassroomSessionView): boolean {
  return runtime === 'study' && (lifecycle === 'planned' || lifecycle === 'preparing');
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

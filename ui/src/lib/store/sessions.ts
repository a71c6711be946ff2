import type { ActiveClassroomSessionView, ClassroomSlotView } from '$lib/api/generated';

/** Whether the session has no lesson yet, so that there is nothing to resume. */
export function awaitsLesson({ runtime, lifecycle }: ActiveClassroomSessionView): boolean {
  return runtime === 'study' && (lifecycle === 'planned' || lifecycle === 'preparing');
}

/**
 * The study time for which a session was prepared ahead, while it has never been opened. Resuming
 * touches no appointment, so this one would ring again, or be missed, after its lesson was done.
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

import type { AppStateView, ClassroomSlotView } from '$lib/api/generated';
import { twoDigits } from '$lib/format';

const UPCOMING_SHOWN = 4;

/** Times of one format sort as plain text. A locale's collation would take long to start. */
const soonerFirst = (a: ClassroomSlotView, b: ClassroomSlotView) =>
  a.next_fire_at < b.next_fire_at ? -1 : Number(a.next_fire_at > b.next_fire_at);

export type Agenda = ReturnType<typeof agendaOf>;

/** The lists that Today draws, from the application state. */
export function agendaOf(state: AppStateView) {
  const classes = state.classroom_programs.filter((program) => program.enabled);
  const sessions = state.active_classroom_sessions;
  const isEnabled = (id: string) => classes.some((program) => program.subject_id === id);
  const hasSession = (id: string) => sessions.some((session) => session.subject_id === id);
  const studyTimes = state.classroom_slots.filter(
    (slot) => slot.enabled && isEnabled(slot.subject_id),
  );
  const ahead = state.schedule_paused ? [] : studyTimes.filter((slot) => !slot.owed);

  return {
    paused: state.schedule_paused,
    classes,
    sessions,
    studyTimes,
    due: studyTimes.filter((slot) => slot.owed),
    missed: state.appointments.filter((each) => each.disposition === 'missed'),
    reviews: classes.filter(
      (each) => each.kind === 'engineering' && each.review_due > 0 && !hasSession(each.subject_id),
    ),
    upcoming: ahead.toSorted(soonerFirst).slice(0, UPCOMING_SHOWN),
    isEnabled,
    hasSession,
  };
}

/** A weekday may have a start of its own. */
export function startToday(
  slot: Pick<ClassroomSlotView, 'starts' | 'hour' | 'minute'>,
  now: number,
): string {
  const own = slot.starts[new Date(now).getDay() || 7] ?? '';
  const valid = /^([01]\d|2[0-3]):[0-5]\d$/.test(own);
  return valid ? own : `${twoDigits(slot.hour)}:${twoDigits(slot.minute)}`;
}

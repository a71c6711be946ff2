import type { AppStateView, ScheduleConflict } from '$lib/api/generated';
import type { ClassState } from '../class-list';
import { dayMinutes, dayName, dayStart, timeText, type Pattern } from './study-times';

const DAY_LENGTH = 24 * 60;
const WEEK_LENGTH = 7 * DAY_LENGTH;

type Timetable = Pick<AppStateView, 'classroom_slots' | 'classroom_programs'>;
type Sitting = ReturnType<typeof sittings>[number];

function sittings(pattern: Pattern, classMinutes: number) {
  return pattern.weekdays.map((weekday) => {
    const { hour, minute } = dayStart(pattern, weekday);
    const minutes = dayMinutes(pattern, weekday, classMinutes);
    const from = (weekday - 1) * DAY_LENGTH + hour * 60 + minute;
    return { weekday, hour, minute, minutes, from, to: from + Math.max(1, minutes) };
  });
}

/** The week is a ring: Sunday night runs into Monday morning. */
function overlap(a: Sitting, b: Sitting): boolean {
  return [-WEEK_LENGTH, 0, WEEK_LENGTH].some(
    (shift) => a.from < b.to + shift && b.from + shift < a.to,
  );
}

/** Where a study time being edited collides with its class's others and those of active classes. */
export function findOverlaps(
  candidate: Pattern & { id: number | null },
  course: ClassState,
  { classroom_slots, classroom_programs }: Timetable,
): ScheduleConflict[] {
  const taken = classroom_slots
    .filter((slot) => slot.enabled && slot.id !== candidate.id)
    .sort((a, b) => a.id - b.id)
    .flatMap((slot) => {
      const owner = classroom_programs.find((each) => each.subject_id === slot.subject_id);
      if (!owner || !(owner.enabled || owner.subject_id === course.subject_id)) return [];
      return sittings(slot, owner.session_minutes).map((sitting) => ({ ...sitting, slot }));
    });

  return sittings(candidate, course.session_minutes).flatMap((own) =>
    taken
      .filter((other) => overlap(own, other))
      .map((other) => ({
        weekday: own.weekday,
        hour: own.hour,
        minute: own.minute,
        subject_id: course.subject_id,
        label: course.label,
        with_slot_id: other.slot.id,
        with_subject_id: other.slot.subject_id,
        with_label: other.slot.label,
        with_weekday: other.weekday,
        with_hour: other.hour,
        with_minute: other.minute,
        with_session_minutes: other.minutes,
      })),
  );
}

export function overlapText(conflict: ScheduleConflict): string {
  const own = `${dayName(conflict.weekday)} ${timeText(conflict)}`;
  const time = timeText({ hour: conflict.with_hour, minute: conflict.with_minute });
  const other = `${conflict.with_label} on ${dayName(conflict.with_weekday)} at ${time}`;
  return `${own} overlaps ${other} (${conflict.with_session_minutes} min)`;
}

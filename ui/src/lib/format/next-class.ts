import { twoDigits } from './numbers';
import { displayLocale, formatDay, formatShortDate, formatTime24 } from './time';

/** What the reckoning reads of the application state. */
export interface Timetable {
  schedule_paused: boolean;
  classroom_programs: { subject_id: string; enabled: boolean }[];
  classroom_slots: {
    subject_id: string;
    label: string;
    enabled: boolean;
    owed: boolean;
    /** Local time, without a zone. */
    next_fire_at: string | null;
  }[];
}

export interface NextClass {
  /** Epoch milliseconds, like every `now` here. */
  at: number;
  label: string;
  due: boolean;
}

export function nextClass(state: Timetable | null, now: number): NextClass | null {
  if (!state || state.schedule_paused) return null;
  const active = state.classroom_programs.filter((program) => program.enabled);
  const upcoming = state.classroom_slots
    .filter((slot) => slot.enabled && active.some((each) => each.subject_id === slot.subject_id))
    .map((slot) => ({ ...slot, at: slot.owed ? now : Date.parse(slot.next_fire_at ?? '') }))
    .filter((slot) => slot.at >= now);
  if (upcoming.length === 0) return null;

  const at = Math.min(...upcoming.map((slot) => slot.at));
  const together = upcoming.filter((slot) => slot.at - at <= 1000);
  return {
    at,
    label: [...new Set(together.map((slot) => slot.label))].join(' + '),
    due: together.some((slot) => slot.owed),
  };
}

export function countdownText(next: NextClass | null, now: number): string {
  if (!next) return '—';
  if (next.due) return 'due now';
  const seconds = Math.max(0, Math.floor((next.at - now) / 1000));
  const minutes = Math.floor(seconds / 60);
  const hours = Math.floor(minutes / 60);
  const days = Math.floor(hours / 24);
  const clock = [hours % 24, minutes % 60, seconds % 60].map(twoDigits).join(':');
  return days > 0 ? `${days}d ${clock}` : clock;
}

export function whenText(next: NextClass | null, now: number): string {
  if (!next) return 'No scheduled classes';
  if (next.due) return 'scheduled time has arrived';
  return `${formatDay(next.at, now, displayLocale())} · ${formatTime24(next.at)}`;
}

/** When a study time next begins, as "Mon, Dec 28 · 07:30". */
export function nextStart({ next_fire_at }: { next_fire_at: string }): string {
  const time = formatTime24(next_fire_at);
  return time ? `${formatShortDate(next_fire_at)} · ${time}` : 'Time unavailable';
}

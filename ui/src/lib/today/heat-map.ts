import type { PulseDay, StudyPulse } from '$lib/api/generated';
import { dateFormat, formatShortDate, oneDecimal, plural, studyDate } from '$lib/format';

export const WEEK_DAYS = 7;
export const LEVELS = [0, 1, 2, 3, 4];

type Days = Pick<StudyPulse, 'days' | 'today' | 'streak'>;

export interface Cell extends PulseDay {
  level: number;
  inStreak: boolean;
}

export function cellsOf(pulse: Days): Cell[] {
  const mostMinutes = Math.max(1, ...pulse.days.map((day) => day.minutes));
  const streak = streakDates(pulse);
  return pulse.days.map((day) => ({
    ...day,
    level: Math.ceil((day.minutes / mostMinutes) * 4),
    inStreak: streak.has(day.date),
  }));
}

/** A streak that ended yesterday is still alive, since today's lesson may yet come. */
function streakDates({ days, today, streak }: Days): Set<string> {
  const newestFirst = days.filter((day) => day.date <= today).reverse();
  const start = newestFirst.findIndex((day) => day.completed > 0);
  const dates = new Set<string>();
  if (start < 0 || start > 1) return dates;
  for (const day of newestFirst.slice(start, start + streak)) {
    if (day.completed === 0) break;
    dates.add(day.date);
  }
  return dates;
}

/** One text for each week: the month's name where a new month has begun, else nothing. */
export function monthLabels(days: PulseDay[]): string[] {
  const months = days
    .filter((_, index) => index % WEEK_DAYS === 0)
    .map((monday) => dateFormat({ month: 'short' }).format(studyDate(monday.date)));
  return months.map((month, week) => (month === months[week - 1] ? '' : month));
}

export function dayName(day: PulseDay): string {
  return formatShortDate(studyDate(day.date));
}

export function cellName(day: PulseDay): string {
  return `${dayName(day)}: ${day.completed > 0 ? figures(day).join(', ') : 'no study'}`;
}

export function tipText(day: PulseDay): string {
  if (day.completed === 0) return 'No study';
  return [...figures(day), day.classes.join(' ')].filter(Boolean).join(' · ');
}

function figures({ completed, minutes }: PulseDay): string[] {
  const time = minutes < 60 ? `${minutes} min` : `${oneDecimal(minutes / 60)} h`;
  return [plural(completed, 'lesson'), time];
}

const STEPS: Record<string, number> = {
  ArrowUp: -1,
  ArrowDown: 1,
  ArrowLeft: -WEEK_DAYS,
  ArrowRight: WEEK_DAYS,
  Home: -Infinity,
  End: Infinity,
};

/** The cell to which a key moves the focus, or null for any other key. */
export function cellAfterKey(key: string, from: number, count: number): number | null {
  const step = STEPS[key];
  return step === undefined ? null : Math.min(Math.max(from + step, 0), count - 1);
}

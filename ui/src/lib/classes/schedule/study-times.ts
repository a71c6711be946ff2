import type { ClassroomSlotView } from '$lib/api/generated';
import { clamp, formatSpan, nextStart, twoDigits } from '$lib/format';

/** When a study time falls in the week. Days are numbered from 1, Monday. */
export type Pattern = Pick<
  ClassroomSlotView,
  'hour' | 'minute' | 'weekdays' | 'durations' | 'starts'
>;

export interface TimeOfDay {
  hour: number;
  minute: number;
}

export const WEEK = [1, 2, 3, 4, 5, 6, 7];
export const WORKING_DAYS = [1, 2, 3, 4, 5];
export const DAY_MINUTES = { min: 10, max: 480 };
export const LENGTH_PRESETS = [30, 60, 90, 120, 240];

const DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

export const dayName = (day: number) => DAY_NAMES[day - 1] ?? '';
export const shortDayName = (day: number) => dayName(day).slice(0, 3);

export const timeText = ({ hour, minute }: TimeOfDay) => `${twoDigits(hour)}:${twoDigits(minute)}`;
export const lengthText = (minutes: number) => formatSpan(minutes * 60);
export const presetText = (minutes: number) => lengthText(minutes).replace(/(h \d+) min/, '$1');

export function daysText(days: number[]): string {
  if (days.length === WEEK.length) return 'Every day';
  return days.join() === WORKING_DAYS.join() ? 'Weekdays' : days.map(shortDayName).join(', ');
}

export function dayMinutes({ durations }: Pattern, day: number, classMinutes: number): number {
  return durations[day] ?? classMinutes;
}

export function dayStart(pattern: Pattern, day: number): TimeOfDay {
  const own = /^([01]?\d|2[0-3]):([0-5]\d)$/.exec(pattern.starts[day] ?? '');
  const { hour, minute } = own ? { hour: Number(own[1]), minute: Number(own[2]) } : pattern;
  return { hour, minute };
}

/** The text that all days share, or else each day with its own. */
function perDay(days: number[], textOf: (day: number) => string) {
  const texts = days.map(textOf);
  const varies = new Set(texts).size > 1;
  const listed = days.map((day, index) => `${shortDayName(day)} ${texts[index]}`).join(' · ');
  return { varies, text: varies ? listed : (texts[0] ?? '') };
}

export function lengthsOf(pattern: Pattern, classMinutes: number) {
  return perDay(pattern.weekdays, (day) => lengthText(dayMinutes(pattern, day, classMinutes)));
}

export function startsOf(pattern: Pattern) {
  return perDay(pattern.weekdays, (day) => timeText(dayStart(pattern, day)));
}

export function slotStatus(slot: ClassroomSlotView, classEnabled: boolean): string {
  if (slot.in_progress) return 'Session in progress';
  if (slot.owed) return 'Due now';
  return classEnabled && slot.enabled ? `Next: ${nextStart(slot)}` : 'Paused';
}

/** Null for what is no number, which leaves the length as it was. */
export function enteredMinutes(entered: number): number | null {
  if (Number.isNaN(entered)) return null;
  return clamp(Math.round(entered), DAY_MINUTES.min, DAY_MINUTES.max);
}

/** What became of an entry that could not stand as it was typed, or "" when it stood. */
export function lengthAdjustment(entered: number, length: number): string {
  if (Number.isNaN(entered)) return `No number of minutes, so it stays ${length} min.`;
  if (entered < DAY_MINUTES.min) return `Raised to ${length} min, the shortest day.`;
  if (entered > DAY_MINUTES.max) return `Lowered to ${length} min, the longest day.`;
  return entered === length ? '' : `Rounded to ${length} min.`;
}

/** What is saved of a pattern: a length for each chosen day, and those days' own starts. */
export function forChosenDays(pattern: Pattern, classMinutes: number): Pattern {
  const { weekdays, starts } = pattern;
  const lengths = weekdays.map((day) => [day, dayMinutes(pattern, day, classMinutes)]);
  const ownStarts = Object.entries(starts).filter(([day]) => weekdays.includes(Number(day)));
  return {
    ...pattern,
    durations: Object.fromEntries(lengths),
    starts: Object.fromEntries(ownStarts),
  };
}

/** The same text for two patterns that book the same days at the same times and lengths. */
export function patternKey({ hour, minute, weekdays, durations, starts }: Pattern): string {
  const inOrder = (record: Record<string, unknown>) =>
    Object.entries(record).sort(([a], [b]) => Number(a) - Number(b));
  const days = [...weekdays].sort((a, b) => a - b);
  return JSON.stringify([hour, minute, days, inOrder(durations), inOrder(starts)]);
}

import type { TimeOfDay } from './study-times';

export type Unit = keyof TimeOfDay;

export const HIGHEST: TimeOfDay = { hour: 23, minute: 59 };

/** Where the next digit typed into a time goes, and the digits it already holds. */
export interface Entry {
  unit: Unit;
  typed: string;
}

/** Wraps within the unit: a step of the minute never changes the hour. */
export function stepped(unit: Unit, value: number, by: 1 | -1): number {
  const count = HIGHEST[unit] + 1;
  return (value + by + count) % count;
}

/** Takes one more digit after those `typed` so far. `done` says that the hour is complete: the next digit begins it anew. */
export function typeDigit(unit: Unit, typed: string, digit: string) {
  const lastTwo = (typed + digit).slice(-2);
  const digits = Number(lastTwo) > HIGHEST[unit] ? digit : lastTwo;
  const value = Number(digits);
  const done = unit === 'hour' && (digits.length === 2 || value > 2);
  return { value, typed: done ? '' : digits, done };
}

/**
 * Takes one key typed into a time, so that a whole time typed at once reads as that time: once the
 * hour is complete, or after a colon, the digits that follow are its minutes. Null for a key that
 * is no part of a time.
 */
export function typeKey(
  time: TimeOfDay,
  entry: Entry,
  key: string,
): { time: TimeOfDay; entry: Entry } | null {
  if (key === ':') return { time, entry: { unit: 'minute', typed: '' } };
  if (!/^\d$/.test(key)) return null;
  const { value, typed, done } = typeDigit(entry.unit, entry.typed, key);
  const next: Entry = done ? { unit: 'minute', typed: '' } : { unit: entry.unit, typed };
  return { time: { ...time, [entry.unit]: value }, entry: next };
}

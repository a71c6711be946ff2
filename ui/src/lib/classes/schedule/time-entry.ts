import type { TimeOfDay } from './study-times';

export type Unit = keyof TimeOfDay;

export const HIGHEST: TimeOfDay = { hour: 23, minute: 59 };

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

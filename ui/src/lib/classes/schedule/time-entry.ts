import type { TimeOfDay } from './study-times';

export type Unit = keyof TimeOfDay;

export const HIGHEST: TimeOfDay = { hour: 23, minute: 59 };

/** Where the next digit typed into a time goes, and the digits it already holds. */
export interface Entry {
  unit: Unit;
  typed: string;
  /**
   * The digits refused since the part was begun: it takes no more keys until it is begun anew,
   * so that the digit after a refused one never pairs with the digit before it.
   */
  refused?: string | null;
}

/** The entry of a part that the learner has just clicked, focused or stepped. */
export function begin(unit: Unit): Entry {
  return { unit, typed: '', refused: null };
}

/** Wraps within the unit: a step of the minute never changes the hour. */
export function stepped(unit: Unit, value: number, by: 1 | -1): number {
  const count = HIGHEST[unit] + 1;
  return (value + by + count) % count;
}

/**
 * Takes one more digit after those `typed` so far. A digit that makes no hour or minute with the
 * one digit before it is `refused` and changes nothing, so that "24" is never read as another hour.
 * `done` says that the hour is complete: the next digit goes to the minutes.
 */
export function typeDigit(unit: Unit, typed: string, digit: string) {
  const lastTwo = (typed + digit).slice(-2);
  const possible = Number(lastTwo) <= HIGHEST[unit];
  if (typed.length === 1 && !possible) {
    return { value: Number(typed), typed, done: false, refused: lastTwo };
  }
  // After two whole digits, one that makes no pair with the last begins the unit anew.
  const digits = possible ? lastTwo : digit;
  const value = Number(digits);
  const done = unit === 'hour' && (digits.length === 2 || value > 2);
  return { value, typed: done ? '' : digits, done, refused: null };
}

/** What a key typed into a time did: the time, where the next digit goes, and the digits refused. */
export interface Typed {
  time: TimeOfDay;
  entry: Entry;
  refused: string | null;
}

/**
 * Takes one key typed into a time, so that a whole time typed at once reads as that time: once the
 * hour is complete, or after a colon, the digits that follow are its minutes. After a refusal the
 * time takes no key until its part is begun anew. Null for a key that is no part of a time.
 */
export function typeKey(time: TimeOfDay, entry: Entry, key: string): Typed | null {
  if (key !== ':' && !/^\d$/.test(key)) return null;
  if (entry.refused) return { time, entry, refused: entry.refused };
  if (key === ':') return { time, entry: begin('minute'), refused: null };
  const { value, typed, done, refused } = typeDigit(entry.unit, entry.typed, key);
  if (refused) return { time, entry: { ...entry, refused }, refused };
  const next: Entry = done ? begin('minute') : { unit: entry.unit, typed, refused: null };
  return { time: { ...time, [entry.unit]: value }, entry: next, refused };
}

/** The sentence under a time whose digits were refused. */
export function refusalText(unit: Unit, digits: string): string {
  return `There is no ${unit} ${digits}.`;
}

import type { ClassroomProgramView, ClassroomSlotView } from '$lib/api/generated';
import { describe, expect, test } from 'vitest';
import { twoDigits } from '$lib/format';
import type { ClassState } from '../class-list';
import { findOverlaps, overlapText } from './overlaps';
import type { Pattern } from './study-times';
import { begin, stepped, typeDigit, typeKey, type Entry, type Unit } from './time-entry';

const monday: Pattern = { hour: 9, minute: 0, weekdays: [1], durations: {}, starts: {} };

describe('a study time of an inactive class, 30 minutes long', () => {
  const programs = [
    { subject_id: 'own', enabled: false, session_minutes: 30 },
    { subject_id: 'active', enabled: true, session_minutes: 45 },
    { subject_id: 'paused', enabled: false, session_minutes: 45 },
  ] as ClassroomProgramView[];

  function overlaps(edited: Partial<Pattern>, other: Partial<ClassroomSlotView>): string[] {
    const slot = { ...monday, id: 2, subject_id: 'active', label: 'X', enabled: true, ...other };
    return findOverlaps({ ...monday, id: 1, ...edited }, programs[0] as ClassState, {
      classroom_programs: programs,
      classroom_slots: [slot as ClassroomSlotView],
    }).map(overlapText);
  }

  test.each<[string, Partial<Pattern>, Partial<ClassroomSlotView>]>([
    ['one that ends as it begins', { minute: 45 }, {}],
    ['one that begins as it ends', {}, { minute: 30 }],
    ['its own stored version', {}, { id: 1, subject_id: 'own' }],
    ["a paused class's", {}, { subject_id: 'paused' }],
    ['one that is switched off', {}, { enabled: false }],
    ['one whose day has its own start', {}, { starts: { 1: '18:00' } }],
  ])('does not overlap %s', (_, edited, other) => {
    expect(overlaps(edited, other)).toEqual([]);
  });

  test.each<[string, Partial<Pattern>, Partial<ClassroomSlotView>]>([
    ['Monday 09:44 overlaps X on Monday at 09:00 (45 min)', { minute: 44 }, {}],
    ['Monday 09:00 overlaps X on Monday at 09:00 (30 min)', {}, { subject_id: 'own' }],
    ['Monday 09:00 overlaps X on Monday at 09:00 (45 min)', {}, { starts: { 1: '25:00' } }],
    [
      'Sunday 23:30 overlaps X on Monday at 00:15 (45 min)',
      { weekdays: [7], starts: { 7: '23:30' }, durations: { 7: 60 } },
      { hour: 0, minute: 15 },
    ],
    [
      'Monday 00:00 overlaps X on Sunday at 23:00 (90 min)',
      { hour: 0 },
      { weekdays: [7], hour: 23, durations: { 7: 90 } },
    ],
  ])('is told that %s', (text, edited, other) => {
    expect(overlaps(edited, other)).toEqual([text]);
  });
});

test.each<[Unit, string, number, boolean, string | null]>([
  ['hour', '7', 7, true, null],
  ['hour', '2', 2, false, null],
  ['hour', '19', 19, true, null],
  ['hour', '25', 2, false, '25'],
  ['minute', '69', 6, false, '69'],
  ['minute', '123', 23, false, null],
])('typing into the %s: %s', (unit, digits, value, done, refused) => {
  let entry: ReturnType<typeof typeDigit> = { value: 0, typed: '', done: false, refused: null };
  for (const digit of digits) entry = typeDigit(unit, entry.typed, digit);
  expect(entry).toMatchObject({ value, done, refused });
});

test.each<[Unit, string, string, string | null]>([
  ['hour', '1930', '19:30', null],
  ['hour', '19:30', '19:30', null],
  ['hour', '2330', '23:30', null],
  ['hour', '0930', '09:30', null],
  ['hour', '930', '09:30', null],
  ['hour', '9:05', '09:05', null],
  ['hour', '1:30', '01:30', null],
  ['hour', '193', '19:03', null],
  ['hour', '19', '19:45', null],
  ['hour', '7', '07:45', null],
  // Once a digit is refused, none that follows pairs with the one before it.
  ['hour', '2400', '02:45', '24'],
  ['hour', '2430', '02:45', '24'],
  ['hour', '2460', '02:45', '24'],
  ['hour', '24:30', '02:45', '24'],
  ['hour', '1975', '19:07', '75'],
  ['hour', '19755', '19:07', '75'],
  ['minute', '30', '08:30', null],
  ['minute', '1930', '08:30', null],
])('a time typed from the %s as %s reads %s', (unit, keys, shown, refused) => {
  let time = { hour: 8, minute: 45 };
  let entry: Entry = begin(unit);
  for (const key of keys) ({ time, entry } = typeKey(time, entry, key)!);
  expect(`${twoDigits(time.hour)}:${twoDigits(time.minute)}`).toBe(shown);
  expect(entry.refused ?? null).toBe(refused);
});

test('a part begun anew after a refusal takes digits again', () => {
  let time = { hour: 8, minute: 45 };
  let entry = begin('hour');
  for (const key of '24') ({ time, entry } = typeKey(time, entry, key)!);
  entry = begin('hour');
  for (const key of '1930') ({ time, entry } = typeKey(time, entry, key)!);
  expect(time).toEqual({ hour: 19, minute: 30 });
  expect(entry.refused).toBeNull();
});

test('a key that is no part of a time is left to the page', () => {
  expect(typeKey({ hour: 8, minute: 0 }, { unit: 'hour', typed: '' }, 'a')).toBeNull();
});

test('a step wraps within its unit', () => {
  expect([stepped('minute', 0, -1), stepped('hour', 23, 1)]).toEqual([59, 0]);
});

import type { AlarmView } from '$lib/api/generated';
import { expect, test } from 'vitest';
import { startToday } from './agenda';
import { alarmTexts, startLabel } from './alarm';
import { cellsOf } from './heat-map';
import { ringLabel } from './hero';

/** The days end on the 10th, which is today. */
function pulseOf(minutes: number[], streak: number) {
  const days = minutes.map((each, index) => ({
    date: `2026-03-${String(11 - minutes.length + index).padStart(2, '0')}`,
    completed: each > 0 ? 1 : 0,
    minutes: each,
    classes: [],
  }));
  return { days, streak, today: '2026-03-10' };
}

test('a day is as hot as its quarter of the longest day', () => {
  const cells = cellsOf(pulseOf([0, 1, 25, 26, 50, 75, 76, 100], 0));
  expect(cells.map((cell) => cell.level)).toEqual([0, 1, 1, 2, 2, 3, 4, 4]);
});

test.each([
  [[30, 0, 30, 30], 2, '..xx'],
  [[30, 30, 30, 0], 2, '.xx.'],
  [[30, 0, 30, 0], 3, '..x.'],
  [[30, 30, 0, 0], 2, '....'],
])('of the days %j, a streak of %i marks %s', (minutes, streak, marks) => {
  const cells = cellsOf(pulseOf(minutes, streak));
  expect(cells.map((cell) => (cell.inStreak ? 'x' : '.')).join('')).toBe(marks);
});

test.each([
  [{ 7: '11:30' }, '11:30'],
  [{ 1: '11:30' }, '09:05'],
  [{ 7: '24:00' }, '09:05'],
])('with the starts %j, Sunday begins at %s', (starts, start) => {
  const sunday = new Date(2026, 2, 8, 12).getTime();
  expect(startToday({ starts, hour: 9, minute: 5 }, sunday)).toBe(start);
});

test('the alarm counts what waits behind it, and cuts a long failure', () => {
  const alarm = { label: 'German', queued: 2, readiness: 'failed', error: 'x'.repeat(200) };
  const { headline, text } = alarmTexts(alarm as AlarmView);

  expect(headline).toBe('German is due, and 2 more are waiting.');
  expect(text).toContain(`: ${'x'.repeat(160)}…. Retry`);
});

test.each([
  [
    'quits',
    'The desk closed while it prepared this lesson, 5 times. Start again to retry it.',
    'STUDY TIME · PREPARATION DID NOT FINISH',
    'The desk closed while it prepared this lesson, 5 times. Start again to retry it. The alarm rings once it is ready.',
    'Start German',
  ],
  [
    'preparation',
    'The tutor is away.',
    'STUDY TIME · PREPARATION FAILED',
    'The tutor could not prepare this lesson: The tutor is away. Retry prepares it again; the alarm rings once it is ready.',
    'Retry German',
  ],
  [
    'planning',
    'Choose a valid runner and model before preparing a lesson.',
    'STUDY TIME · PREPARATION FAILED',
    'No lesson could be planned: Choose a valid runner and model before preparing a lesson. Retry plans it again; the alarm rings once it is ready.',
    'Retry German',
  ],
])('a lesson that failed by %s is told by its own reason', (failure, error, state, text, start) => {
  const alarm = { label: 'German', queued: 0, readiness: 'failed', error, failure } as AlarmView;
  expect(alarmTexts(alarm)).toMatchObject({ state, text });
  expect(startLabel(alarm)).toBe(start);
});

test.each([
  ['System Design in 12 hours 7 minutes, tomorrow at 10:00', new Date(2026, 2, 11, 10, 0)],
  ['System Design in 7 minutes, today at 22:00', new Date(2026, 2, 10, 22, 0)],
  ['System Design in under a minute, today at 21:53', new Date(2026, 2, 10, 21, 53)],
  ['System Design in 3 days 1 hour, Fri at 23:00', new Date(2026, 2, 13, 23, 0)],
])('the ring names the time left and when the class starts: %s', (label, at) => {
  const now = new Date(2026, 2, 10, 21, 52, 16).getTime();
  const next = { label: 'System Design', at: at.getTime(), due: false };
  expect(ringLabel(next, now)).toBe(label);
});

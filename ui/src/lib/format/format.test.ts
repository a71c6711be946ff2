import { afterEach, describe, expect, test, vi } from 'vitest';
import * as format from '.';

afterEach(() => vi.unstubAllGlobals());

test.each([
  ['formatUsd', 0, '$0'],
  ['formatUsd', 0.004, '<$0.01'],
  ['formatUsd', 0.005, '$0.01'],
  ['formatUsd', 11.999, '$12'],
  ['formatUsd', 1234.5, '$1,234.50'],
  ['formatUsd', -3, '$-3'],
  ['formatUsd', -0.001, '$0'],
  ['formatUsd', NaN, 'unknown'],
  ['formatCount', 1234.6, '1,235'],
  ['formatCount', null, 'unknown'],
  ['formatTokens', 950, '950'],
  ['formatTokens', 1000, '1k'],
  ['formatTokens', 12_340, '12.3k'],
  ['formatTokens', 99_999, '100k'],
  ['formatTokens', 999_400, '999k'],
  ['formatTokens', 999_600, '1M'],
  ['formatPercent', 0, '0%'],
  ['formatPercent', 0.05, 'under 0.1%'],
  ['formatPercent', 0.5, '0.5%'],
  ['formatPercent', 0.96, '1%'],
  ['formatPercent', 42.4, '42%'],
  ['formatClock', 59.6, '1:00'],
  ['formatClock', -1, 'unknown'],
  ['formatClockFloor', 59.6, '0:59'],
  ['formatSeconds', 3, '3 s'],
  ['formatSeconds', 2.25, '2.3 s'],
  ['formatSpan', 59, 'under a minute'],
  ['formatSpan', 600, '10 min'],
  ['formatSpan', 7200, '2 h'],
  ['formatSpan', 5400, '1 h 30 min'],
] as const)('%s(%s) is %s', (name, value, text) => {
  expect(format[name](value)).toBe(text);
});

test.each([
  ['Italian', 'an Italian'],
  ['German', 'a German'],
])('%s takes its article: %s', (word, text) => {
  expect(format.withArticle(word)).toBe(text);
});

test.each([
  [[1.25, 0.4], '$0.4-1.25'],
  [[12.2, 12.4], '$12'],
  [[-1, 1500.5], '$0-1,501'],
  [[1, null], 'unknown'],
])('the range %j is %s', (range, text) => {
  expect(format.formatUsdRange(range)).toBe(text);
});

test.each([
  ['2026-03-28T00:05', 'today 00:05'],
  ['2026-03-29T23:59', 'tomorrow 23:59'],
  ['2026-03-30T00:10', 'Mon 00:10'],
  ['2026-03-27T09:30', 'Fri 09:30'],
  ['never', ''],
])('on the eve of a clock change, %s is "%s"', (moment, text) => {
  expect(format.formatDayTime(moment, '2026-03-28T23:30')).toBe(text);
});

describe('the next class', () => {
  const now = Date.parse('2026-05-04T08:00:00');
  const slot = (label: string, next_fire_at: string, owed = false, enabled = true) => ({
    subject_id: label,
    label,
    enabled,
    owed,
    next_fire_at,
  });
  const timetable = (...classroom_slots: ReturnType<typeof slot>[]) => ({
    schedule_paused: false,
    classroom_programs: ['A', 'B', 'Off'].map((id) => ({ subject_id: id, enabled: id !== 'Off' })),
    classroom_slots,
  });

  test('joins classes of one minute and skips past, unreadable and disabled times', () => {
    vi.stubGlobal('navigator', { language: 'C' });
    const state = timetable(
      slot('A', '2026-05-04T07:59:00'),
      slot('A', 'soon'),
      slot('Off', '2026-05-04T08:30:00'),
      slot('B', '2026-05-04T08:30:00', false, false),
      slot('A', '2026-05-06T09:05:00'),
      slot('B', '2026-05-06T09:05:00'),
      slot('A', '2026-05-06T09:05:00'),
    );
    const next = format.nextClass(state, now);

    expect(next).toMatchObject({ label: 'A + B', due: false });
    expect(format.countdownText(next, now)).toBe('2d 01:05:00');
    expect(format.whenText(next, now)).toBe('Wed · 09:05');
  });

  test('is an owed class first, and none while appointments are paused', () => {
    const state = timetable(
      slot('A', '2026-05-04T08:01:00'),
      slot('B', '2026-05-11T07:00:00', true),
    );

    expect(format.nextClass(state, now)).toEqual({ at: now, label: 'B', due: true });
    expect(format.nextClass({ ...state, schedule_paused: true }, now)).toBeNull();
  });
});

test('trims the white space that the desk trims, and only that', () => {
  expect(format.trimAsDesk('\u0085\u00a0\u2028 http://a\t\u3000\u0085')).toBe('http://a');
  expect(format.trimAsDesk('\ufeffhttp://a\ufeff')).toBe('\ufeffhttp://a\ufeff');
  expect(format.trimAsDesk('\u200bword\u180e')).toBe('\u200bword\u180e');
  expect(format.trimAsDesk(' \n ')).toBe('');
});

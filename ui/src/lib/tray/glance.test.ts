import type { AppStateView } from '$lib/api/generated';
import { expect, test } from 'vitest';
import {
  appointmentsOn,
  deskStatus,
  nextClassTile,
  quitObstacle,
  todayTile,
  tutorTile,
} from './glance';

const stateWith = (fields: object) =>
  ({
    onboarded: true,
    agent: 'claude',
    model: 'opus',
    classroom_programs: [],
    classroom_slots: [],
    ...fields,
  }) as unknown as AppStateView;

const ALARM = { label: 'German', readiness: 'ready', snoozed_until: null };

test.each([
  [{ alarm: ALARM, focus: { locked: true } }, 'Due now', 'The alarm is ringing'],
  [{ alarm: { ...ALARM, readiness: 'preparing' } }, 'Preparing', null],
  [{ alarm: { ...ALARM, readiness: 'failed' } }, 'Needs a retry', null],
  [{ alarm: { ...ALARM, readiness: 'failed', failure: 'quits' } }, 'Due now', null],
  [{ alarm: { ...ALARM, readiness: 'unprepared' } }, 'Due now', null],
  [{ alarm: { ...ALARM, readiness: 'lesson_open' } }, 'Due now', 'The alarm is ringing'],
  [
    { alarm: { ...ALARM, readiness: 'lesson_open', snoozed_until: '2026-03-10T08:05:00Z' } },
    'Snoozed',
    null,
  ],
  [{ alarm: { ...ALARM, snoozed_until: '2026-03-10T08:05:00Z' } }, 'Snoozed', null],
  [
    { focus: { locked: true }, schedule_paused: true },
    'In session',
    'A focused session holds the desk',
  ],
  [{ focus: { locked: false }, classroom_programs: [{ enabled: true }] }, 'Clear', null],
])('%j is "%s"', (fields, word, obstacle) => {
  const state = stateWith(fields);
  expect([deskStatus(state, 0).word, quitObstacle(state)]).toEqual([word, obstacle]);
});

test('what was missed on an earlier day is no appointment of today', () => {
  const appointments = [
    { local_date: '2026-03-09', local_time: '09:00', disposition: 'missed' },
    { local_date: '2026-03-10', local_time: '09:00', disposition: 'completed' },
    { local_date: '2026-03-10', local_time: '19:30', disposition: 'scheduled' },
  ];
  const today = appointmentsOn(stateWith({ appointments }), '2026-03-10');
  expect(todayTile(today)).toEqual({ value: '1', unit: '/2', detail: '1 ahead' });
});

test.each([
  [0, '1 ahead'],
  [1, '1 ahead'],
  [3, '2 done early · still rings 19:30'],
])('with %i lessons done today the Today tile reads %s', (lessons, detail) => {
  const today = [
    { local_time: '09:00', disposition: 'completed' },
    { local_time: '19:30', disposition: 'scheduled' },
  ];
  expect(todayTile(today, lessons)).toEqual({ value: '1', unit: '/2', detail });
});

test.each([
  [['started'], '0', '1 in progress'],
  [['completed', 'started'], '1', '1 in progress'],
  [['completed', 'missed'], '1', 'all done'],
])('with appointments %j the Today tile reads %s and "%s"', (dispositions, value, detail) => {
  const today = dispositions.map((disposition) => ({ local_time: '06:00', disposition }));
  expect(todayTile(today)).toEqual({ value, unit: `/${today.length}`, detail });
});

test('a paused class still has its study time, which the next class tile does not deny', () => {
  const slot = { subject_id: 'german', enabled: true, hour: 9, minute: 0, weekdays: [1] };
  const paused = { subject_id: 'german', enabled: false };
  expect(nextClassTile(stateWith({}), 0).detail).toBe('no study times set');
  const kept = stateWith({ classroom_programs: [paused], classroom_slots: [slot] });
  expect(nextClassTile(kept, 0).detail).toBe('no study time ahead');
});

test('a desk never set up rings for no class and names no tutor, whatever its classes hold', () => {
  const classes = {
    classroom_programs: [{ subject_id: 'linux-bash', enabled: true }],
    classroom_slots: [{ subject_id: 'linux-bash', label: 'Linux Bash', enabled: true, owed: true }],
  };
  expect(deskStatus(stateWith(classes), 0).line).toBe('Linux Bash due now.');
  const waiting = stateWith({ ...classes, onboarded: false, agent: '', model: '' });
  expect(deskStatus(waiting, 0)).toEqual({
    word: 'Not set up',
    tone: 'muted',
    line: 'Your classes wait for the setup.',
  });
  expect(nextClassTile(waiting, 0)).toEqual({ value: 'None', detail: 'waits for the setup' });
  expect(tutorTile(waiting)).toEqual({
    value: 'Not chosen',
    detail: 'the tutor you choose at the setup',
  });
});

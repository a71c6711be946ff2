import { scriptBridge } from '$lib/api/scripted-bridge';
import { expect, test, vi } from 'vitest';
import { LogReader } from './log-reader.svelte';
import { duration, lineTone } from './runs';

test.each([
  ['Audit passed', 'ok'],
  ['retry after error', 'bad'],
  ['the audit did not pass', 'bad'],
  ['correcting the lesson', 'warn'],
  ['reading the sources', 'plain'],
])('the line %j is %s', (line, tone) => expect(lineTone(line)).toBe(tone));

test.each([
  [3725, '1h 02m 05s'],
  [65, '1m 05s'],
  [5, '5s'],
  [-3, '0s'],
])('a run of %i seconds shows %s', (seconds, shown) => {
  const run = { outcome: 'running', started_at: new Date(0).toISOString(), last_at: '' };
  expect(duration(run, { now: seconds * 1000 })).toBe(shown);
});

test('a burst of lines reads the runs once, after its last line', async ({ onTestFinished }) => {
  vi.useFakeTimers();
  onTestFinished(() => void vi.useRealTimers());
  const bridge = scriptBridge({ list_execution_runs: () => [] });
  const close = new LogReader().open();

  for (let line = 0; line < 5; line++) {
    await vi.advanceTimersByTimeAsync(500);
    bridge.emit('gen:log', 'working');
  }
  expect(bridge.count('list_execution_runs')).toBe(1);
  expect(bridge.count('get_recent_execution_log')).toBe(6);

  await vi.advanceTimersByTimeAsync(10_000);
  expect(bridge.count('list_execution_runs')).toBe(2);
  close();
});

test('a chosen run shows none of the lines shown before while its own are read', async () => {
  const line = { id: 1, at: '', run_id: 'live', course_id: null, line: 'from the live tail' };
  let answer: (lines: unknown) => void = () => {};
  scriptBridge({
    get_recent_execution_log: () => [line],
    get_execution_log: () => new Promise((given) => (answer = given)),
  });
  const reader = new LogReader();
  const close = reader.open();
  await vi.waitFor(() => expect(reader.lines).toEqual([line]));

  reader.select('older');
  expect(reader.lines).toEqual([]);
  expect(reader.loading).toBe(true);
  const own = { ...line, id: 2, run_id: 'older', line: 'its own' };
  answer([own]);
  await vi.waitFor(() => expect(reader.lines).toEqual([own]));
  close();
});

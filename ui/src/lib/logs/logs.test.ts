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

import { scriptBridge } from '$lib/api/scripted-bridge';
import { expect, test, vi } from 'vitest';
import { Terminal } from './terminal.svelte';

function open() {
  const bridge = scriptBridge({
    recovery_status: () => ({ combination: { label: 'Ctrl + Alt + Shift + U' } }),
    recovery_command: ({ line }) => ({
      lines: line === 'help' ? ['the steps'] : ['an answer'],
      released: line === 'release',
      close: false,
    }),
  });
  const terminal = new Terminal();
  const enter = (line: string) => {
    terminal.typed = line;
    return terminal.submit();
  };
  return { bridge, terminal, enter };
}

test('the history reaches back fifty commands, and holds no blank line', async () => {
  const { terminal, enter } = open();
  for (let number = 1; number <= 51; number++) await enter(`command ${number}`);
  await enter('   ');

  for (let press = 0; press < 60; press++) terminal.showOlder();
  expect(terminal.typed).toBe('command 2');
  for (let press = 0; press < 49; press++) terminal.showNewer();
  expect(terminal.typed).toBe('command 51');
  terminal.showNewer();
  expect(terminal.typed).toBe('');
});

test('after a release the window stays for a moment, then closes', async ({ onTestFinished }) => {
  vi.useFakeTimers();
  onTestFinished(() => void vi.useRealTimers());
  const { bridge, enter } = open();

  await enter('release');
  expect(bridge.count('close_recovery_console')).toBe(0);
  vi.advanceTimersByTime(1800);
  expect(bridge.count('close_recovery_console')).toBe(1);
});

test('an opening after the window was hidden starts empty, with the greeting and the help', async () => {
  const { terminal, enter } = open();
  await terminal.greet();
  await enter('unlock');
  terminal.typed = 'half a line';

  await terminal.reopen();
  expect(terminal.lines).toEqual([
    { kind: 'note', text: 'VELLACORD RECOVERY CONSOLE · opened with Ctrl + Alt + Shift + U' },
    { kind: 'out', text: 'the steps' },
  ]);
  terminal.showOlder();
  expect(terminal.typed).toBe('');
});

import { afterEach, expect, test, vi } from 'vitest';
import { Walkthrough } from './walkthrough.svelte';

afterEach(() => vi.useRealTimers());

test('a new play replaces the one under way, and a stopped one types no further', () => {
  vi.useFakeTimers();
  const walkthrough = new Walkthrough();
  walkthrough.play('first', true);
  vi.advanceTimersByTime(3000);
  walkthrough.play(' ', true);
  vi.runAllTimers();
  const typed = walkthrough.lines.filter(({ kind }) => kind === 'input').map(({ text }) => text);
  expect(typed).toEqual(['unlock', 'confirm L1KP0M', 'phrase your escape phrase', 'release']);

  walkthrough.play('', true);
  vi.advanceTimersByTime(550);
  walkthrough.stop();
  vi.runAllTimers();
  expect([walkthrough.typing, walkthrough.lines.length]).toEqual(['un', 0]);
});

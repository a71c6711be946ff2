// @vitest-environment jsdom
import { expect, test, vi } from 'vitest';
import { Action, SETTLE_MS } from './action.svelte';
import { Reading } from './reading.svelte';

test('an action ignores a second press, and is free again after a rejection', async () => {
  const action = new Action();
  const second = vi.fn();

  const first = action.run(() => Promise.reject('Give the class a name.'));
  expect([await action.run(second), await first]).toEqual([false, false]);
  expect(second).not.toHaveBeenCalled();
  expect(action.error).toBe('Give the class a name.');

  expect(await action.run(second)).toBe(true);
  expect(action.error).toBe('');
});

test('a toggle takes no press until a moment after its press has landed, and says so', async () => {
  vi.useFakeTimers();
  try {
    const toggle = new Action({ settles: true });
    const control = document.createElement('button');
    const flip = vi.fn(() => Promise.resolve());

    expect(await toggle.run(flip)).toBe(true);
    const release = toggle.holds(control);
    // The second half of a double click.
    expect(await toggle.run(flip)).toBe(false);
    expect([flip.mock.calls.length, control.getAttribute('aria-disabled')]).toEqual([1, 'true']);

    // As the attachment runs again once `held` changes, its last run let go first.
    vi.advanceTimersByTime(SETTLE_MS);
    release?.();
    expect(toggle.holds(control)).toBeUndefined();
    expect([await toggle.run(flip), control.hasAttribute('aria-disabled')]).toEqual([true, false]);
    expect(flip).toHaveBeenCalledTimes(2);
  } finally {
    vi.useRealTimers();
  }
});

test.each(['resolve', 'reject'] as const)('an overtaken read may %s unnoticed', async (settle) => {
  const reading = new Reading<string>();
  const slow = Promise.withResolvers<string>();

  const overtaken = reading.load(() => slow.promise);
  await reading.load(async () => 'new');
  slow[settle]('old');
  await overtaken;

  expect([reading.value, reading.error, reading.loading]).toEqual(['new', '', false]);
});

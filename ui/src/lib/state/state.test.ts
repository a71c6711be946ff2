import { expect, test, vi } from 'vitest';
import { Action } from './action.svelte';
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

test.each(['resolve', 'reject'] as const)('an overtaken read may %s unnoticed', async (settle) => {
  const reading = new Reading<string>();
  const slow = Promise.withResolvers<string>();

  const overtaken = reading.load(() => slow.promise);
  await reading.load(async () => 'new');
  slow[settle]('old');
  await overtaken;

  expect([reading.value, reading.error, reading.loading]).toEqual(['new', '', false]);
});

import { call, type Command } from '$lib/api';
import { afterEach, expect, test, vi } from 'vitest';
import { holdPage, pageHeld } from './page-held';

afterEach(() => vi.unstubAllGlobals());

test('the page is held while an answer is on its way, refused or not', async () => {
  const answers: { resolve: (value: unknown) => void; reject: (error: unknown) => void }[] = [];
  vi.stubGlobal('window', {
    desk: { invoke: () => new Promise((resolve, reject) => answers.push({ resolve, reject })) },
  });
  expect(pageHeld()).toBe(false);
  const preview = call('preview_restore' as Command);
  const restore = call('restore_profile' as Command).catch(() => 'refused');
  expect(pageHeld()).toBe(true);

  answers[0]!.resolve({});
  await preview;
  expect(pageHeld()).toBe(true);
  answers[1]!.reject('the archive is damaged');
  expect(await restore).toBe('refused');
  expect(pageHeld()).toBe(false);
});

test('the page is held while something on it says it is unsaved, and until it goes', () => {
  let unsaved = true;
  const stop = holdPage(() => unsaved);
  expect(pageHeld()).toBe(true);
  unsaved = false;
  expect(pageHeld()).toBe(false);
  unsaved = true;
  stop();
  expect(pageHeld()).toBe(false);
});

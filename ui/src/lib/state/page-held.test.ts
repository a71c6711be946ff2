import { call, type Command } from '$lib/api';
import { afterEach, expect, test, vi } from 'vitest';
import { holdPage, pageHeld } from './page-held';

afterEach(() => vi.unstubAllGlobals());

test('a call on its way does not hold the page: the desk answers a page made anew', () => {
  vi.stubGlobal('window', { desk: { invoke: () => new Promise(() => {}) } });
  void call('get_app_state' as Command);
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

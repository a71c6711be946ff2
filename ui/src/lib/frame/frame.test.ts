import { expect, test } from 'vitest';
import { leavesWindow } from './key-guard';
import { describeUncaught } from './uncaught';

test.each([
  ['metaKey', 'Q', true, true],
  ['ctrlKey', 'w', false, true],
  ['altKey', 'F4', false, true],
  ['ctrlKey', 'h', true, false],
  ['ctrlKey', 'c', false, false],
  ['shiftKey', 'Q', false, false],
])('%s with %s (macOS: %s) is guarded: %s', (modifier, key, mac, guarded) => {
  const keys = { key, metaKey: false, ctrlKey: false, altKey: false, [modifier]: true };
  expect(leavesWindow(keys, mac)).toBe(guarded);
});

test.each([
  ['draw@app.js:1', 'TypeError: no lesson\ndraw@app.js:1'],
  ['TypeError: no lesson\n    at draw', 'TypeError: no lesson\n    at draw'],
  ['', 'Uncaught TypeError: no lesson'],
])('an error with the stack %j is told with its message, once', (stack, told) => {
  const error = Object.assign(new TypeError('no lesson'), { stack });
  expect(describeUncaught({ error, message: 'Uncaught TypeError: no lesson' })).toBe(told);
});

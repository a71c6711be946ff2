import { expect, test } from 'vitest';
import { NONE, openingHighlight, placeList, step, TypeAhead } from './dropdown';

const options = ['Claude', 'Gemini', '-Gone', 'Groq', '-Old'].map((name) => ({
  value: name,
  label: name.replace('-', ''),
  disabled: name.startsWith('-'),
}));

test('the highlight skips disabled options and stops at the ends', () => {
  expect([step(options, 1, 1), step(options, 3, 1), step(options, 0, -1)]).toEqual([3, 3, 0]);
  expect([openingHighlight(options, 'Groq'), openingHighlight(options, '-Old')]).toEqual([3, 0]);
});

test.each([
  ['ggg', 100, [1, 3, 1]],
  ['Gr', 100, [1, 3]],
  ['gc', 700, [1, NONE]],
  ['gc', 701, [1, 0]],
])('typing %s at %i ms a key highlights %j', (keys, pause, expected) => {
  const typeAhead = new TypeAhead();
  let highlighted = NONE;
  const found = [...keys].map(
    (key, n) => (highlighted = typeAhead.find(options, highlighted, key, n * pause)),
  );
  expect(found).toEqual(expected);
});

test.each([
  ['below', 100, 540, undefined, { left: 410, width: 220, top: 144, maxHeight: 320 }],
  ['above', 480, 540, undefined, { left: 410, width: 220, top: 274, maxHeight: 320 }],
  [
    'with room on neither side',
    20,
    80,
    undefined,
    { left: 410, width: 220, top: 64, maxHeight: 40 },
  ],
  [
    'as wide as asked, within the window',
    100,
    540,
    300,
    { left: 330, width: 300, top: 144, maxHeight: 320 },
  ],
  ['nowhere once the button is gone', -50, 540, undefined, null],
])('the list opens %s', (_where, top, height, narrowest, placement) => {
  const button = { left: 500, width: 120, top, bottom: top + 38 };
  expect(placeList(button, 200, { width: 640, height }, narrowest)).toEqual(placement);
});

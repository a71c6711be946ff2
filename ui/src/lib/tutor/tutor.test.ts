import { describe, expect, test } from 'vitest';
import { isModelId, priceText } from './library/catalogue';
import { formatSize, isLocalChatModel, sameModel, searchShelf } from './local/models';
import { modelOnChoosing, modelOptions, startingModel } from './runners';

test.each([
  ['b', 'z', ['a', 'b'], 'b'],
  ['dropped', 'z', ['a', 'b'], 'a'],
  [null, 'z', [], 'z'],
  [null, '', [], 'default'],
])(
  'saved %s, default %s, shortlist %j: starts with %s',
  (saved_model, default_model, shortlist, model) => {
    expect(startingModel({ saved_model, default_model }, shortlist)).toBe(model);
  },
);

test('a runner chosen again takes its stored model, and another its own saved or default one', () => {
  const runners = [
    { provider: 'claude', saved_model: 'opus', default_model: 'sonnet' },
    { provider: 'codex', saved_model: null, default_model: 'gpt-5.5' },
    { provider: 'custom', saved_model: null, default_model: '' },
  ];
  const stored = { runner: 'claude', model: 'sonnet' };
  expect(modelOnChoosing(runners, 'claude', stored)).toBe('sonnet');
  expect(modelOnChoosing(runners, 'codex', stored)).toBe('gpt-5.5');
  expect(modelOnChoosing(runners, 'custom', stored)).toBe('default');
  expect(modelOnChoosing(runners, 'claude', undefined)).toBe('opus');
  expect(modelOnChoosing(runners, 'claude', { runner: 'codex', model: 'gpt-5.5' })).toBe('opus');
});

test('a model that left the shortlist stays on offer, first and marked', () => {
  expect(modelOptions('default', ['a'])).toEqual([
    { value: 'default', label: 'Runner default', description: expect.stringContaining('retained') },
    { value: 'a', label: 'a' },
  ]);
  expect(modelOptions('b', ['a', 'b']).map(({ value }) => value)).toEqual(['b', 'a']);
});

test('a model id is one word of at most 160 characters', () => {
  expect(['x'.repeat(160), 'x'.repeat(161), 'a b', ''].map(isModelId)).toEqual([
    true,
    false,
    false,
    false,
  ]);
});

test.each([
  [true, 0, 0, 'FREE'],
  [false, null, 2, ''],
  [false, 0.5, null, '$0.50 / $?'],
])('free %s, input %s, output %s: priced "%s"', (free, input, output, text) => {
  expect(priceText({ free, input_usd_per_million: input, output_usd_per_million: output })).toBe(
    text,
  );
});

describe('local models', () => {
  test('names are compared without case and without the tag "latest"', () => {
    expect(sameModel(' Llama3.2:3B:latest', 'llama3.2:3b')).toBe(true);
    expect(sameModel('qwen2.5:3b', 'qwen2.5:7b')).toBe(false);
  });

  test('embedding and cloud models cannot be tutors', () => {
    const names = ['nomic-embed-text:latest', 'big:cloud', 'big:120b-cloud', 'cloudy:7b'];
    expect(names.filter(isLocalChatModel)).toEqual(['cloudy:7b']);
  });

  test('the shelf leaves the machine 2 GB, and hides nothing when memory is unknown', () => {
    expect(searchShelf('VISION', 9).map(({ id }) => id)).toEqual(['moondream:1.8b']);
    expect(searchShelf('vision', 10)).toHaveLength(2);
    expect(searchShelf('', null)).toHaveLength(13);
  });

  test('sizes', () => {
    const sizes = [0, 512, 980 * 2 ** 20, 4.7 * 2 ** 30, 2 ** 51];
    expect(sizes.map(formatSize)).toEqual(['—', '512 B', '980 MB', '4.7 GB', '2048 TB']);
  });
});

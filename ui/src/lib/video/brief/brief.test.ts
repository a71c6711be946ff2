import type { Brief } from '$lib/api/generated';
import { expect, test } from 'vitest';
import { banProblem, openingProblem, savedOpening, startBlocker, tierRows, withBan } from './brief';

test.each([
  [Array(30).fill('word').join(' '), null],
  [
    Array(31).fill('word').join(' '),
    'The opening is one spoken line of at most 30 words; yours has 31.',
  ],
  [
    'Caches lie — sometimes',
    'The opening uses a dash; break the clause with a comma, a colon or a full stop.',
  ],
  ['— …', "Write the opening in words, or leave the lesson's own."],
  ['   ', null],
])('the opening %j has the problem %j', (text, problem) => {
  expect(openingProblem(text)).toBe(problem);
});

test('an emptied opening goes back to the lesson’s own, and spaces are made single', () => {
  expect([savedOpening('  '), savedOpening(' Why  do\n caches lie? ')]).toEqual([
    null,
    'Why do caches lie?',
  ]);
});

test('bans are at most 200 characters, ten, and each once whatever its case', () => {
  const ten = Array.from({ length: 10 }, (_, index) => `ban ${index}`);
  expect(banProblem('x'.repeat(200), [])).toBeNull();
  expect(banProblem('x'.repeat(201), [])).toBe('Keep each ban under 200 characters.');
  expect(banProblem('NO Server-Room imagery', ['No server-room imagery'])).toBe(
    'That ban is on the list already.',
  );
  expect(banProblem('one more', ten)).toBe('A video takes at most 10 bans.');
  expect(withBan({ tier: 'template', bans: [] }, '  no   stock  photos ')).toEqual({
    tier: 'template',
    bans: ['no stock photos'],
  });
});

const cost = (tier: string, change: object = {}) => ({
  tier,
  label: tier,
  offered: true,
  reason: null,
  typical_usd: [1, 3],
  planning_usd: 4,
  cap_usd: 5,
  cap_tokens: 1_000_000,
  cap_plan_percent: 25,
  agent_time: '6 min',
  basis: 'estimate',
  note: null,
  ...change,
});

function brief(runner: object, costs: object[]): Brief {
  return {
    costs,
    runner: {
      id: 'claude-cli',
      label: 'Claude Code',
      eligible: true,
      tiers: ['template'],
      ...runner,
    },
    inferred: { tiers: [] },
    chose: { tier: 'crafted' },
    consent: { current: true },
    blockers: [],
  } as unknown as Brief;
}

test('a tier the runner does not make yet is not offered, and keeps the start shut', () => {
  const made = brief({}, [cost('template'), cost('crafted')]);
  expect(tierRows(made).map(({ offered, reason }) => [offered, reason])).toEqual([
    [true, null],
    [false, "The Video runner doesn't make this kind of video yet."],
  ]);
  expect(startBlocker(made, false)).toBe("The Video runner doesn't make this kind of video yet.");
  expect(startBlocker(made, true)).toMatch(/^The desk is locked for study/);
  const [row] = tierRows(made);
  expect([row?.typical, row?.planFor, row?.stopsAt]).toEqual([
    'about $1-3',
    'plan for $4',
    'stops at $5',
  ]);
});

test('Codex rows are held in tokens and plan share, with no dollar figures', () => {
  const [row] = tierRows(brief({ id: 'codex-cli', label: 'Codex' }, [cost('template')]));
  expect([row?.typical, row?.planFor, row?.stopsAt]).toEqual([
    null,
    null,
    "stops at 1,000,000 tokens or 25% of your plan's limit",
  ]);
});

import { expect, test } from 'vitest';
import type { CriterionResult, PathTopic, Recommendation, Verdict } from '$lib/api/generated';
import { dueRefreshers, samplingNote, setAside } from './placement';

const topics = (...ids: string[]): PathTopic[] => ids.map((id) => ({ id, label: id, reason: '' }));
const ids = (list: PathTopic[]) => list.map(({ id }) => id);

test.each([
  { change: 'none', plan: {}, aside: ['c'], due: ['a', 'b'] },
  {
    change: 'a refresher bypassed',
    plan: { bypassed: topics('a') },
    aside: ['a', 'c'],
    due: ['b'],
  },
  { change: 'a refresher checked', plan: { checked: topics('b') }, aside: ['b', 'c'], due: ['a'] },
  {
    change: 'a set-aside topic as a bridge',
    plan: { bridges: topics('c') },
    aside: [],
    due: ['a', 'b'],
  },
])('a refresher is not set aside while it is still to run ($change)', ({ plan, aside, due }) => {
  const path = {
    earlier_topics: topics('a', 'b', 'c'),
    refreshers: topics('a', 'b'),
    bypassed: [],
    checked: [],
    bridges: [],
    ...plan,
  } as unknown as Recommendation;
  expect(ids(setAside(path))).toEqual(aside);
  expect(ids(dueRefreshers(path))).toEqual(due);
});

test('the note under the results claims nothing unmeasured only when no skill was skipped', () => {
  const results = (...verdicts: Verdict[]): CriterionResult[] =>
    verdicts.map((verdict, at) => ({
      id: `c${at}`,
      competency: 'x',
      entry_point: 'foundations',
      label: `skill ${at}`,
      verdict,
      evidence: [],
    }));
  expect(samplingNote(results('passed', 'needs_practice'))).toMatch(
    /; nothing is left unmeasured\.$/,
  );
  expect(samplingNote(results('passed', 'unknown'))).toMatch(
    /start; the 1 skill you skipped stays unassessed\.$/,
  );
  expect(samplingNote(results('unknown', 'unknown', 'passed'))).toMatch(
    /the 2 skills you skipped stay unassessed\.$/,
  );
});

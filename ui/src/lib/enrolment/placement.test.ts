import { expect, test } from 'vitest';
import type { PathTopic, Recommendation } from '$lib/api/generated';
import { dueRefreshers, setAside } from './placement';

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

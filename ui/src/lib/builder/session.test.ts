import { expect, test, vi } from 'vitest';

import { scriptBridge } from '$lib/api/scripted-bridge';
import type { CourseDraft, CustomCourseView } from '$lib/api/generated';

import { feedLines } from './job-feed.svelte';
import { BuilderSession } from './session.svelte';

const stored: CourseDraft = {
  label: 'Rust async',
  summary: 'Stored summary.',
  topics: [],
} as unknown as CourseDraft;

const classView = {
  id: 'custom-rust',
  status: 'draft',
  version: 0,
  brief: { title: 'Rust', outcome: '', background: '', trusted_hosts: [] },
  draft: stored,
  issues: [],
  checks: { blockers: [] },
  working: null,
  working_at: null,
} as unknown as CustomCourseView;

type Action = (session: BuilderSession, ran: () => void) => Promise<unknown>;

const actions: [string, Action][] = [
  ['a tutor job', (session, ran) => session.job('review', async () => (ran(), classView))],
  ['publishing', (session, ran) => session.publish(ran)],
  ['exporting', (session) => session.exportFile()],
];

/** A session whose draft was edited, on a desk where every save of it fails. */
function unsaved() {
  const bridge = scriptBridge({
    save_custom_course_draft: () => {
      throw new Error('the draft could not be saved: disk full');
    },
  });
  const session = new BuilderSession();
  session.take(structuredClone(classView));
  session.draft!.summary = 'Edited while the save waited.';
  session.edited();
  return { bridge, session };
}

function expectStopped(session: BuilderSession, bridge: ReturnType<typeof scriptBridge>) {
  expect(bridge.count('publish_custom_course') + bridge.count('export_custom_course')).toBe(0);
  expect(session.error).toBe('the draft could not be saved: disk full');
  expect([session.draft!.summary, session.saveStatus, session.busy]).toEqual([
    'Edited while the save waited.',
    'failed',
    '',
  ]);
}

test.each(actions)('a draft save that fails stops %s and keeps the edits', async (_, act) => {
  const { bridge, session } = unsaved();
  const ran = vi.fn();

  await act(session, ran);

  expect(ran).not.toHaveBeenCalled();
  expectStopped(session, bridge);
  session.dispose();
});

test.each(actions)('a draft save that failed earlier is tried again by %s', async (_, act) => {
  const { bridge, session } = unsaved();
  expect(await session.flush()).toBe(false);
  // The desk's answer to anything else must not put the stored draft over the unsaved one.
  session.take(structuredClone(classView));
  const ran = vi.fn();

  await act(session, ran);

  expect(bridge.count('save_custom_course_draft')).toBe(2);
  expect(ran).not.toHaveBeenCalled();
  expectStopped(session, bridge);
  session.dispose();
});

test('a save that succeeds after a failure clears its error', async () => {
  const failing = { now: true };
  scriptBridge({
    save_custom_course_draft: () => {
      if (failing.now) throw new Error('the draft could not be saved: disk full');
      return classView;
    },
  });
  const session = new BuilderSession();
  session.take(structuredClone(classView));
  session.draft!.summary = 'Edited.';
  session.edited();
  expect(await session.flush()).toBe(false);
  failing.now = false;

  expect(await session.flush()).toBe(true);
  expect([session.error, session.saveStatus]).toEqual(['', 'saved']);
});

test('the feed shows the newest lines of the running job and none from before it', () => {
  const started = Date.parse('2026-12-29T02:00:00Z');
  const at = (seconds: number) => new Date(started + seconds * 1000).toISOString();
  const lines = [-60, ...Array.from({ length: 8 }, (_, line) => line)].map((seconds, id) => ({
    id,
    at: at(seconds),
    run_id: 'review:custom-rust',
    course_id: 'custom-rust',
    line: `line ${id}`,
  }));

  const shown = feedLines(lines, started);

  expect(shown.map((line) => line.replace(/^\d\d:\d\d:\d\d {2}/, ''))).toEqual([
    'line 3',
    'line 4',
    'line 5',
    'line 6',
    'line 7',
    'line 8',
  ]);
  expect(feedLines(lines.slice(0, 1), started)).toEqual([]);
});

test('a job on the class that the builder did not start is let go when it ends', () => {
  scriptBridge({});
  const session = new BuilderSession();
  // Practice questions for a published class are written from its own page.
  session.take({ ...structuredClone(classView), working: 'practice' });
  expect(session.busy).toBe('practice');

  session.take(structuredClone(classView));

  expect([session.busy, session.jobStart]).toEqual(['', null]);
  session.dispose();
});

test('closing the builder saves an edit whose save was still waiting', async () => {
  const saved: CourseDraft[] = [];
  scriptBridge({
    save_custom_course_draft: ({ draft }: { draft: CourseDraft }) => (saved.push(draft), classView),
  });
  const session = new BuilderSession();
  session.take(structuredClone(classView));
  session.draft!.summary = 'The last words typed before closing.';
  session.edited();

  session.dispose();

  await vi.waitFor(() =>
    expect(saved.map((draft) => draft.summary)).toEqual(['The last words typed before closing.']),
  );
});

test.each([
  ['none', [], 'no other source found for any of the 2; they stay as they were'],
  [
    'one',
    ['https://a.example/dead'],
    'another source found for 1 of the 2; the others stay as they were',
  ],
  [
    'both',
    ['https://a.example/dead', 'https://b.example/dead'],
    'another source found for each of the 2',
  ],
])(
  'a search for another source for each pending one says what it found: %s',
  async (_, found, line) => {
    const dead = ['https://a.example/dead', 'https://b.example/dead', 'https://c.example/kept'];
    const draft = {
      ...stored,
      topics: [{ slug: 'tasks', curriculum: { primary_sources: dead } }],
    } as unknown as CourseDraft;
    const source = (url: string) => ({
      topic: 'tasks',
      url,
      state: found.includes(url) ? 'reachable' : 'unreachable',
      accepted: url.includes('kept'),
    });
    const before = {
      ...classView,
      draft,
      sources: dead.map((url) => ({ ...source(url), state: 'unreachable' })),
    };
    scriptBridge({
      replace_all_custom_course_sources: () => ({ ...before, sources: dead.map(source) }),
    });
    const session = new BuilderSession();
    session.take(structuredClone(before) as CustomCourseView);

    await session.replaceAllSources();

    expect([session.sourcesFound, session.error, session.busy]).toEqual([line, '', '']);
    session.dispose();
  },
);

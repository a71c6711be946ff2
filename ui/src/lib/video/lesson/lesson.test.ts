import { scriptBridge } from '$lib/api/scripted-bridge';
import type { VideoJob, VideoSummary } from '$lib/api/generated';
import { expect, test, vi } from 'vitest';
import {
  closeDock,
  playerRefusal,
  pressDock,
  seekByKey,
  timeText,
  videoKeyState,
  watchState,
  type LessonFacts,
} from './rules';
import { lockSilence } from './silence.svelte';
import { transcriptOf } from './transcript';
import { holdLessonVideos, runnerCanMakeVideos, videoEligibility } from './videos.svelte';

function take(id: string, video: string, change: Partial<VideoSummary> = {}): VideoSummary {
  return {
    id,
    video_id: video,
    take_no: 1,
    tier: 'template',
    runner: 'claude-cli',
    status: 'done',
    stage: 'final',
    stop_kind: null,
    stop_detail: null,
    title: 'Caches',
    cap_usd: 5,
    spent_usd: 1,
    video_spent_usd: 1,
    cap_tokens: null,
    spent_tokens: null,
    discarded: false,
    voiced: true,
    created_at: '2026-12-01T10:00:00Z',
    updated_at: '2026-12-01T11:00:00Z',
    ...change,
  };
}

const LESSON: LessonFacts = { kind: 'engineering', finished: true, study: true };

test('a video with a discarded take is set aside, however the discard is marked', () => {
  const flagged = [
    take('t3', 'v1', { take_no: 3, status: 'cancelled', discarded: true }),
    take('t2', 'v1', { take_no: 2, status: 'cancelled' }),
    take('t1', 'v1'),
  ];
  const stopped = [
    take('t2', 'v1', { stop_kind: 'learner', stop_detail: 'Discarded.' }),
    take('t1', 'v1'),
  ];
  for (const videos of [flagged, stopped]) {
    const key = videoKeyState(LESSON, false, videos, true);
    expect([key.take, key.label, key.enabled]).toEqual([null, 'make video', true]);
    expect(watchState(LESSON, 'study-1', false, videos).show).toBe(false);
  }
});

test('the key follows the newest take while the watch key offers an older finished one', () => {
  const videos = [take('t9', 'v2', { status: 'running', stage: 'sketch' }), take('t1', 'v1')];
  const key = videoKeyState(LESSON, false, videos, true);
  expect([key.take?.id, key.label, key.badge?.tone]).toEqual(['t9', 'video: sketching', 'live']);
  expect(watchState(LESSON, 'study-1', false, videos)).toMatchObject({
    show: true,
    enabled: true,
    video: {
      take: { session_id: 'study-1', id: 't1' },
      file: 'out/final.mp4',
      version: '2026-12-01T11:00:00Z',
    },
  });
});

test.each<
  [string, LessonFacts, boolean, boolean | null, Partial<ReturnType<typeof videoKeyState>>]
>([
  ['unfinished', { ...LESSON, finished: false }, false, true, { show: false }],
  ['a review', { ...LESSON, review: true }, false, true, { show: false }],
  [
    'a language lesson',
    { ...LESSON, kind: 'language' },
    false,
    true,
    { show: true, enabled: false, reason: 'Videos are made from engineering lessons only.' },
  ],
  ['an older lesson', { ...LESSON, study: false }, false, true, { show: false }],
  [
    'locked',
    LESSON,
    true,
    true,
    {
      show: true,
      enabled: false,
      reason: 'The desk is locked for study. The video studio waits until the session ends.',
    },
  ],
  ['without a runner', LESSON, false, false, { enabled: false, settings: true }],
  ['with eligibility unknown', LESSON, false, null, { enabled: true }],
])('the video key of %s', (_, lesson, locked, canMake, expected) => {
  expect(videoKeyState(lesson, locked, [], canMake)).toMatchObject(expected);
});

test('a locked desk shows the watch key but shuts it', () => {
  expect(watchState(LESSON, 's', true, [take('t1', 'v1')])).toMatchObject({
    show: true,
    enabled: false,
    reason: 'The desk is locked for study. Watch the video once the session is over.',
  });
  expect(watchState({ ...LESSON, kind: 'language' }, 's', false, [take('t1', 'v1')]).show).toBe(
    false,
  );
});

test('docks open, swap and close as their keys and their own close buttons say', () => {
  const open = { dock: 'watch', expanded: true } as const;
  expect(pressDock(open, 'watch')).toEqual({ dock: null, expanded: false });
  expect(pressDock(open, 'listen')).toEqual({ dock: 'listen', expanded: false });
  expect(closeDock({ dock: 'listen', expanded: false }, 'watch')).toEqual({
    dock: 'listen',
    expanded: false,
  });
  expect(closeDock(open, 'watch')).toEqual({ dock: null, expanded: false });
});

test.each<[Parameters<typeof playerRefusal>[1], (string | null)[]]>([
  [
    { locked: true, url: 'u', failed: false, loaded: true },
    Array(5).fill('The desk is locked for study. Watch the video once the session is over.'),
  ],
  [
    { locked: false, url: null, failed: false, loaded: false },
    [
      ...Array(4).fill(
        "The video couldn't be read here. The system's own player may still open it.",
      ),
      null,
    ],
  ],
  [
    { locked: false, url: 'u', failed: false, loaded: false },
    ['The video is loading.', 'The video is loading.', null, 'The video is loading.', null],
  ],
  [{ locked: false, url: 'u', failed: false, loaded: true }, [null, null, null, null, null]],
])(
  'the player with %j may play, scrub, expand, go full screen and hand off: %j',
  (facts, refusals) => {
    const actions = ['play', 'scrub', 'expand', 'fullscreen', 'system'] as const;
    expect(actions.map((action) => playerRefusal(action, facts))).toEqual(refusals);
  },
);

test('keys on the slider move the video within its length, and only once it is known', () => {
  expect([
    seekByKey('PageUp', 93, 95),
    seekByKey('ArrowLeft', 93, 95),
    seekByKey('PageDown', 3, 95),
  ]).toEqual([95, 88, 0]);
  expect([seekByKey('End', 3, 95), seekByKey('Home', 50, 95), seekByKey('a', 3, 95)]).toEqual([
    95,
    0,
    null,
  ]);
  expect(seekByKey('ArrowRight', 0, Number.NaN)).toBeNull();
  expect([timeText(727), timeText(12.9, 95), timeText(-1), timeText(0, 0)]).toEqual([
    '12:07',
    '0:12 / 1:35',
    'unknown',
    '0:00',
  ]);
});

test('the script reads frame by frame, naming each chapter once', () => {
  const line = (id: string, chapter: string) => ({ id, chapter, spoken: `Said ${id}.` });
  const frame = (id: string, start: number, line_ids: string[]) => ({ id, start, line_ids });
  const job = {
    plan: {
      script: {
        chapters: [
          { id: 'c1', title: 'Why caches' },
          { id: 'c2', title: 'Eviction' },
        ],
        lines: [line('L1', 'c1'), line('L2', 'c1'), line('L3', ''), line('L4', 'c2')],
      },
    },
    sketch: {
      board: {
        frames: [
          frame('f1', 0, ['L1']),
          frame('f2', 7.5, ['L2', 'L9']),
          frame('f3', 65, ['L3']),
          frame('f4', 70, ['L4']),
        ],
      },
    },
  } as unknown as VideoJob;
  expect(
    transcriptOf(job).map(({ at, chapter, lines }) => [at, chapter, lines.map(({ id }) => id)]),
  ).toEqual([
    ['0:00', 'Why caches', ['L1']],
    ['0:07', null, ['L2']],
    ['1:05', null, ['L3']],
    ['1:10', 'Eviction', ['L4']],
  ]);
  expect(transcriptOf({ plan: null, sketch: null })).toEqual([]);
});

test('keys of one lesson share one read, and a closed list reads nothing more', async () => {
  const bridge = scriptBridge({ list_lesson_videos: () => [take('t1', 'v1')] });
  const first = holdLessonVideos('study-7');
  const second = holdLessonVideos('study-7');
  await Promise.resolve();
  await Promise.resolve();
  expect(bridge.count('list_lesson_videos')).toBe(1);
  bridge.emit('video:changed', { session_id: 'study-8' });
  bridge.emit('video:changed', { session_id: 'study-7' });
  await Promise.resolve();
  expect(bridge.count('list_lesson_videos')).toBe(2);
  first.release();
  first.release();
  second.release();
  bridge.emit('video:changed', { session_id: 'study-7' });
  expect(bridge.count('list_lesson_videos')).toBe(2);
});

test('a failed read leaves the lesson without videos', async () => {
  scriptBridge({
    list_lesson_videos: () => {
      throw 'the database is locked';
    },
  });
  const handle = holdLessonVideos('study-9');
  await new Promise((settle) => setTimeout(settle));
  expect(handle.videos).toEqual([]);
  handle.release();
});

test('one eligibility read serves every caller for a minute, and a failure answers nothing', async () => {
  let fail = false;
  const bridge = scriptBridge({
    get_video_eligibility: () => {
      if (fail) throw 'no network';
      return [{ runner: 'codex-cli', eligible: true }];
    },
  });
  const [a, b] = [videoEligibility(60_000, 1_000_000), videoEligibility(60_000, 1_030_000)];
  expect(a).toBe(b);
  expect(runnerCanMakeVideos(await a)).toBe(true);
  fail = true;
  expect(await videoEligibility(60_000, 1_070_000)).toBeNull();
  expect(bridge.count('get_video_eligibility')).toBe(2);
  expect(runnerCanMakeVideos(null)).toBeNull();
  expect(runnerCanMakeVideos([{ runner: 'gemini-cli', eligible: true }])).toBe(false);
});

test('a player locked while playing pauses, mutes and stays quiet, and speaks again only if it did', () => {
  const listeners = new Map<string, () => void>();
  const media = {
    muted: false,
    paused: false,
    pause() {
      this.paused = true;
    },
    addEventListener: (name: string, run: () => void) => listeners.set(name, run),
    removeEventListener: (name: string) => listeners.delete(name),
  };
  vi.stubGlobal('document', { fullscreenElement: null });
  const silence = lockSilence(media as unknown as HTMLMediaElement);
  silence.set(true);
  expect([media.paused, media.muted]).toEqual([true, true]);
  media.paused = false;
  media.muted = false;
  listeners.get('play')?.();
  expect([media.paused, media.muted]).toEqual([true, true]);
  silence.set(false);
  expect(media.muted).toBe(false);

  media.muted = true;
  silence.set(true);
  silence.set(false);
  expect(media.muted).toBe(true);
  silence.stop();
  expect(listeners.size).toBe(0);
});

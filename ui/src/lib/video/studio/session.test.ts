import { scriptBridge } from '$lib/api/scripted-bridge';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { StudioSession } from './session.svelte';

const summary = (id: string, video_id: string, fields = {}) => ({
  id,
  video_id,
  take_no: 1,
  status: 'running',
  stage: 'plan',
  ...fields,
});

const job = (id: string, video_id: string, fields = {}) => ({
  ...summary(id, video_id),
  session_id: 's1',
  runner: 'claude-cli',
  tier: 'template',
  updated_at: '2026-03-02T10:00:00Z',
  brief: null,
  marks: [],
  ...fields,
});

const brief = (fields = {}) => ({
  lesson_title: 'Caches',
  runner: { id: 'claude-cli' },
  consent: { current: true, sheet: null },
  chose: { voice: { state: 'ready' } },
  ...fields,
});

const report = (video_id: string, message: string, meter = {}) => ({
  id: 't1',
  video_id,
  take_no: 1,
  stage: 'plan',
  meter: {
    spent_usd: null,
    cap_usd: null,
    tokens: null,
    cap_tokens: null,
    plan_percent: null,
    plan_window: null,
    elapsed_seconds: 1,
    ...meter,
  },
  message,
  done: null,
  total: null,
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function opened(replies: Parameters<typeof scriptBridge>[0], locked = false) {
  const bridge = scriptBridge({
    get_audio_status: () => ({}),
    get_video_brief: () => brief(),
    ...replies,
  });
  const session = new StudioSession('s1', () => locked);
  session.open();
  return { bridge, session };
}

describe('the studio session', () => {
  it('shows the take of a video that was never discarded, and the reports that came first', async () => {
    const listed = Promise.withResolvers<unknown>();
    const { bridge, session } = opened({
      list_lesson_videos: () => listed.promise,
      get_video_job: ({ id }: { id: string }) => job(id, 'v1'),
    });
    await vi.waitFor(() => expect(bridge.count('list_lesson_videos')).toBe(1));
    bridge.emit('video:progress', report('v2', 'Another video'));
    bridge.emit('video:progress', report('v1', 'Writing the script and the storyboard'));
    listed.resolve([
      summary('t3', 'v2', { status: 'cancelled', discarded: true }),
      summary('t1', 'v1'),
    ]);

    await vi.waitFor(() => expect(session.loaded).toBe(true));
    expect(session.take?.id).toBe('t1');
    expect(session.feed.map((entry) => entry.message)).toEqual([
      'Writing the script and the storyboard',
    ]);
    expect(session.pass).toBe('plan');
  });

  it('leaves no stopping behind when no stage was there to stop', async () => {
    const { session } = opened({
      list_lesson_videos: () => [summary('t1', 'v1')],
      get_video_job: () => job('t1', 'v1'),
      stop_video_stage: () => false,
    });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    await session.stop();
    expect(session.stopping).toBe(false);
  });

  it('says when a new quarter of the cap is used, but not the first reading', async () => {
    const { bridge, session } = opened({
      list_lesson_videos: () => [summary('t1', 'v1')],
      get_video_job: () => job('t1', 'v1'),
    });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    bridge.emit(
      'video:progress',
      report('v1', 'Reviewing the plan', { spent_usd: 1.1, cap_usd: 4 }),
    );
    expect(session.announcement).toBe('Reviewing the plan');
    bridge.emit(
      'video:progress',
      report('v1', 'Reviewing the plan', { spent_usd: 2.1, cap_usd: 4 }),
    );
    expect(session.announcement).toBe("50% of this video's cap is used: $2.10 of $4.");
    expect(session.feed).toHaveLength(1);
  });

  it('keeps a message that comes back within the minute as an entry of its own', async () => {
    const { bridge, session } = opened({
      list_lesson_videos: () => [summary('t1', 'v1')],
      get_video_job: () => job('t1', 'v1'),
    });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    for (const message of ['Claude Code started.', 'Reviewing the plan', 'Claude Code started.']) {
      bridge.emit('video:progress', report('v1', message));
    }
    expect(session.feed.map((entry) => entry.message)).toEqual([
      'Claude Code started.',
      'Reviewing the plan',
      'Claude Code started.',
    ]);
    expect(new Set(session.feed.map((entry) => entry.id)).size).toBe(3);
  });

  it('reads the brief once for choices changed within 180 ms', async () => {
    const { bridge, session } = opened({ list_lesson_videos: () => [] });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    vi.useFakeTimers();
    session.choose({ ...session.choices, focus_section: 'Caches' });
    vi.advanceTimersByTime(100);
    session.choose({ ...session.choices, focus_section: 'Queues' });
    vi.advanceTimersByTime(180);
    vi.useRealTimers();
    await vi.waitFor(() => expect(bridge.count('get_video_brief')).toBe(2));
  });

  it('marks an opening or a ban chosen before a take, and none typed back', async () => {
    const { session } = opened({ list_lesson_videos: () => [] });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    expect(session.choicesUnsaved).toBe(false);
    const first = session.choices;
    session.choose({ ...first, opening: 'Every cache lies a little.' });
    expect(session.choicesUnsaved).toBe(true);
    session.choose({ ...first, bans: ['stock photos'] });
    expect(session.choicesUnsaved).toBe(true);
    session.choose({ ...first, bans: [] });
    expect(session.choicesUnsaved).toBe(false);
  });

  it('asks for the cost notice once an opening, and never under the lock', async () => {
    const sheet = {
      version: 2,
      heading: 'Costs',
      columns: [],
      rows: [],
      paragraphs: [],
      checkbox: 'I read it.',
    };
    const asking = {
      get_video_brief: () => brief({ consent: { current: false, sheet } }),
      list_lesson_videos: () => [],
    };
    const { session } = opened(asking);
    await vi.waitFor(() => expect(session.notice?.mode).toBe('ask'));
    session.notice = null;
    await session.load();
    expect(session.notice).toBeNull();

    const locked = opened(asking, true).session;
    await vi.waitFor(() => expect(locked.loaded).toBe(true));
    await locked.readBrief();
    expect(locked.notice).toBeNull();
  });

  it('runs no second step of a words change stopped during the first, and marks it stopped when refused', async () => {
    let refuse = false;
    const { bridge, session } = opened({
      list_lesson_videos: () => [
        summary('t1', 'v1', { status: 'awaiting', stage: 'sketch_board' }),
      ],
      get_video_job: () => job('t1', 'v1', { status: 'awaiting', stage: 'sketch_board' }),
      stop_video_stage: () => true,
      set_frame_words: () => (refuse ? Promise.reject('The change was stopped.') : job('t1', 'v1')),
    });
    await vi.waitFor(() => expect(session.loaded).toBe(true));
    const words = [
      { line_id: 'l1', on_screen: 'Near' },
      { line_id: 'l2', on_screen: 'Far' },
    ];
    const running = session.changeFrame('f1', { words });
    expect(session.frameChange).toMatchObject({ step: 1, steps: 2 });
    void session.stop();
    await running;
    expect(bridge.count('set_frame_words')).toBe(1);

    // The take read after the change no longer runs, which ends the stopping.
    await vi.waitFor(() => expect(session.stopping).toBe(false));
    refuse = true;
    const again = session.changeFrame('f1', { words });
    void session.stop();
    await again;
    expect(session.frameRefusals.f1).toEqual({ text: 'The change was stopped.', stopped: true });
    expect(session.frameChange).toBeNull();
  });
});

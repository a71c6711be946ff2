import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { previewHandlers } from './index';
import { createWorld } from './world';

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('localStorage', { getItem: () => null, setItem: () => {} });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function scenario(name: string) {
  const world = createWorld(`?video=${name}&tick=100`);
  const heard: string[] = [];
  world.bus.listen('video:changed', (payload) =>
    heard.push((payload as { status: string }).status),
  );
  const desk = previewHandlers(world);
  const [take] = desk.list_lesson_videos({ sessionId: 'lesson-1' }) as { id: string }[];
  if (!take) throw new Error(`no take in ${name}`);
  return { desk, id: take.id, heard };
}

test('a take paused at its cap resumes only once the cap is raised', async () => {
  const { desk, id } = scenario('paused-cap');
  expect(desk.get_video_job({ id })).toMatchObject({
    status: 'paused',
    stop_kind: 'cap',
    resumable: true,
  });

  expect(() => desk.resume_video({ request: { id } })).toThrow(
    'This take reached its cap of $4.00. Raise the cap to go on.',
  );
  // What the take spent before its pause stays spent.
  expect(desk.resume_video({ request: { id, cap_usd: 6 } })).toMatchObject({
    status: 'running',
    cap_usd: 6,
    spent_usd: 4,
  });
  expect(() => desk.resume_video({ request: { id } })).toThrow('This take has nothing to resume.');
});

test('an approved script runs its sketch stage step by step to the sketch board', async () => {
  const { desk, id, heard } = scenario('script');
  expect(() =>
    desk.mark_script_lines({
      id,
      marks: [
        { line_id: 'L1', note: 'a' },
        { line_id: 'L1', note: 'b' },
      ],
    }),
  ).toThrow('Line L1 is marked twice.');

  expect(desk.approve_script({ id, openingConfirmed: true })).toMatchObject({
    status: 'running',
    stage: 'sketch',
  });
  expect(() => desk.approve_script({ id, openingConfirmed: true })).toThrow(
    'This take is not waiting at its script.',
  );
  expect(() => desk.stop_video_stage({})).not.toThrow();
  // Stopped as the learner's own stop, it resumes where it was.
  expect(desk.get_video_job({ id })).toMatchObject({ status: 'paused', stop_kind: 'learner' });
  desk.resume_video({ request: { id } });
  await vi.advanceTimersByTimeAsync(1000);

  const job = await desk.get_video_job({ id });
  expect(job).toMatchObject({ status: 'awaiting', stage: 'sketch_board', running: false });
  expect(job.sketch?.board.frames.length).toBe(job.plan?.storyboard.frames.length);
  expect(heard.at(-1)).toBe('awaiting');
});

test('a new take needs a reason, and cancels the take it replaces with that reason', () => {
  const { desk, id } = scenario('preview');
  const confirmed = { kind: 'checkbox-and-cap' as const, ticked: true, cap_usd: 3 };
  expect(() => desk.new_video_take({ request: { id, reason: '  ', confirmed } })).toThrow(
    "Say why you're turning this take down; the next take's brief quotes it.",
  );
  const next = desk.new_video_take({ request: { id, reason: 'Too fast.', confirmed } }) as {
    take_no: number;
  };
  expect(next.take_no).toBe(2);
  expect(desk.get_video_job({ id })).toMatchObject({
    status: 'cancelled',
    stop_detail: 'Turned down for take 2: Too fast.',
  });
  expect(() =>
    desk.start_video({
      request: { session_id: 'lesson-1', choices: { tier: 'crafted' }, confirmed },
    }),
  ).toThrow('Another video is being made. One video is made at a time.');
});

test.each([
  ['script', false],
  ['script-long', true],
])('the %s scenario holds a script that is too long: %s', async (name, long) => {
  const { desk, id } = scenario(name);
  const { length } = await desk.get_video_job({ id });
  expect(length?.trim !== null).toBe(long);
  expect(length?.seconds).toBeGreaterThanOrEqual(length?.seconds_min ?? Infinity);
});

test('a locked scenario takes the desk after the first read, refuses frame changes, and lets go', async () => {
  const world = createWorld('?video=locked&unlock=1000');
  const desk = previewHandlers(world);
  let news = 0;
  world.bus.listen('classroom:state', () => (news += 1));
  desk.list_lesson_videos({ sessionId: 'lesson-1' });
  desk.list_lesson_videos({ sessionId: 'lesson-1' });

  await vi.advanceTimersByTimeAsync(600);
  expect((await desk.get_app_state({})).focus).toMatchObject({
    session_id: 'lesson-1',
    locked: true,
  });
  expect(news).toBe(1);
  await vi.advanceTimersByTimeAsync(1000);
  expect((await desk.get_app_state({})).focus).toBeNull();
  expect(news).toBe(2);
});

test('the frames of a board stay as they are while the desk is locked for study', () => {
  const world = createWorld('?video=sketch-board');
  const desk = previewHandlers(world);
  const [take] = desk.list_lesson_videos({ sessionId: 'lesson-1' }) as { id: string }[];
  world.focus = { session_id: 'other', course_id: 'system-design', policy: 'strict', locked: true };
  expect(() =>
    desk.set_frame_template({ request: { id: take?.id ?? '', frame_id: 'f1', template: 'quote' } }),
  ).toThrow('The desk is locked for study. Change the frames once the session is over.');
});

test('the cost notice, once acknowledged, no longer stops a first video', async () => {
  const desk = previewHandlers(createWorld('?video=first-time'));
  const brief = () => desk.get_video_brief({ sessionId: 'lesson-1', choices: { tier: 'crafted' } });
  const before = await brief();
  expect(before.consent).toMatchObject({
    current: false,
    sheet: { version: before.consent.version },
  });
  expect(before.blockers).toContain('Read the cost notice and tick its box first.');

  expect(() => desk.acknowledge_video_consent({ version: before.consent.version - 1 })).toThrow(
    'The cost notice changed. Read it and tick its box before going on.',
  );
  await desk.acknowledge_video_consent({ version: before.consent.version });
  expect(await brief()).toMatchObject({ consent: { current: true, sheet: null }, blockers: [] });
});

test('the video-shaped lesson gives the brief its sections with their reading times', async () => {
  const desk = previewHandlers(createWorld('?shaped&video=brief'));
  const { sections } = await desk.get_video_brief({
    sessionId: 'lesson-1',
    choices: { tier: 'crafted' },
  });
  expect(sections.map((section) => section.title)).toContain('Key takeaways');
  expect(sections.every((section) => typeof section.minutes === 'number' && section.hint)).toBe(
    true,
  );
});

import { scriptBridge } from '$lib/api/scripted-bridge';
import { expect, test, vi } from 'vitest';
import { Store } from './store.svelte';

const LOCK = { session_id: 'study-1', course_id: 'german', locked: true };
const LESSON = { kind: 'language', lesson: { session_id: 'study-1' } };

const appState = (fields = {}) => ({
  onboarded: true,
  focus: null,
  active_classroom_sessions: [],
  restores: 0,
  classroom_programs: [{ subject_id: 'german', label: 'German', agent: 'claude', model: 'opus' }],
  ...fields,
});

type Started = Awaited<ReturnType<typeof started>>;

async function started(replies: Parameters<typeof scriptBridge>[0] = {}) {
  const bridge = scriptBridge({
    get_app_state: () => appState(),
    get_catalog: () => [],
    ...replies,
  });
  const store = new Store();
  await store.init();
  return { store, bridge };
}

test('the window is shown with the state that the start page asked for', async () => {
  const store = new Store();
  let shownWith = '';
  const bridge = scriptBridge({
    get_app_state: () => appState(),
    get_catalog: () => [],
    mark_frontend_ready: () => void (shownWith = store.screen),
  });
  window.deskFirstState = Promise.resolve([appState({ onboarded: false }), []] as never);
  await store.init();
  // Only the refresh after the ready report asks again.
  expect([shownWith, store.screen, bridge.count('get_app_state')]).toEqual(['setup', 'idle', 1]);
});

test('a lock that the ready report re-arms brings its lesson back without any event', async () => {
  let focus: object | null = null;
  const { store } = await started({
    get_app_state: () => appState({ focus }),
    mark_frontend_ready: () => (focus = LOCK),
    resume_classroom_session: () => LESSON,
  });

  await vi.waitFor(() => expect(store.screen).toBe('language'));
  store.navigate('logs');
  store.openSettings('tutor');
  expect([store.screen, store.destination]).toEqual(['language', 'today']);

  store.screen = 'idle';
  await store.refresh();
  expect(store.screen).toBe('language');
});

test('a locked session that cannot be resumed is tried once for each lock', async () => {
  let focus: object | null = LOCK;
  const { store, bridge } = await started({ get_app_state: () => appState({ focus }) });
  await store.refresh();
  expect(bridge.count('resume_classroom_session')).toBe(1);

  for (focus of [null, LOCK]) await store.refresh();
  expect(bridge.count('resume_classroom_session')).toBe(2);
});

test.each([
  ['an escape', ({ bridge }: Started) => bridge.emit('classroom:state', { escaped: true })],
  ['a state without the lock', ({ store }: Started) => store.refresh()],
])('a lesson that the lock brings back is dropped when it comes after %s', async (_, release) => {
  let focus: object | null = LOCK;
  const late = Promise.withResolvers<object>();
  const desk = await started({
    get_app_state: () => appState({ focus }),
    resume_classroom_session: () => late.promise,
  });

  focus = null;
  await release(desk);
  const asked = desk.bridge.count('get_app_state');
  late.resolve(LESSON);
  // A dropped reply only has the state read again.
  await vi.waitFor(() => expect(desk.bridge.count('get_app_state')).toBe(asked + 1));
  expect([desk.store.screen, desk.store.languageLesson]).toEqual(['idle', null]);
  expect(desk.bridge.count('resume_classroom_session')).toBe(1);
});

test.each(['resolve', 'reject'] as const)('an overtaken refresh may %s unnoticed', async (end) => {
  const slow = Promise.withResolvers<object>();
  const queue: object[] = [];
  const { store } = await started({ get_app_state: () => queue.pop() ?? appState() });

  queue.push(slow.promise);
  const overtaken = store.refresh();
  await store.refresh();
  slow[end](appState({ onboarded: false }));
  await overtaken;

  expect([store.screen, store.error]).toEqual(['idle', '']);
});

test('the splash ends even when the state cannot be read', async () => {
  const { store, bridge } = await started({ get_app_state: () => Promise.reject('disk full') });

  expect([store.screen, store.error]).toEqual(['loading', 'disk full']);
  expect(bridge.count('mark_frontend_ready')).toBe(1);
});

test('one lesson is prepared at a time, and only its own end clears the mark', async () => {
  const { store, bridge } = await started();
  bridge.emit('preparation:state', { phase: 'started', course_id: 'german' });
  bridge.emit('preparation:state', { phase: 'started', course_id: 'italian' });
  bridge.emit('preparation:state', { phase: 'failed', course_id: 'italian', error: 'other' });
  store.navigate('logs');
  bridge.emit('tray:start', { course_id: 'italian', occurrence_id: null });
  for (let line = 1; line <= 51; line++) bridge.emit('gen:log', `line ${line}`);

  expect(store.preparingClass).toMatchObject({ label: 'German', model: 'opus' });
  expect([store.destination, store.error]).toEqual(['today', '']);
  expect(bridge.count('start_classroom_session')).toBe(0);
  expect(store.genLog).toHaveLength(50);
  expect(store.genLog[0]).toMatch(/^\d\d:\d\d:\d\d {2}line 2$/);

  bridge.emit('preparation:state', { phase: 'failed', course_id: 'german', error: 'no tutor' });
  expect([store.preparingClass, store.error]).toEqual([null, 'no tutor']);
});

test('a past lesson closes to where it was opened, and a lost one says so', async () => {
  const { store } = await started({
    open_past_lesson: ({ sessionId }) => (sessionId === 'study-1' ? LESSON : null),
  });
  store.navigate('progress');

  expect(await store.revisitLesson('study-2')).toBe(false);
  expect(store.error).toBe('This lesson is no longer in the desk.');

  expect(await store.revisitLesson('study-1')).toBe(true);
  expect([store.screen, store.error]).toEqual(['language', '']);
  await store.finishClass();
  expect([store.screen, store.languageLesson]).toEqual(['dashboard', null]);
});

test('a desk released from the recovery console closes the lesson it paused', async () => {
  const { store, bridge } = await started({ resume_classroom_session: () => LESSON });
  await store.resumeClass('german');
  bridge.emit('classroom:state', { refresh: true });
  expect(store.screen).toBe('language');

  bridge.emit('classroom:state', { escaped: true });
  expect([store.screen, store.languageLesson]).toEqual(['idle', null]);
});

test('a new notice has its own ten seconds', ({ onTestFinished }) => {
  vi.useFakeTimers();
  onTestFinished(() => void vi.useRealTimers());
  const store = new Store();

  for (const message of ['first', 'second']) {
    store.notify(message);
    vi.advanceTimersByTime(9000);
  }
  expect(store.notice?.message).toBe('second');
  vi.advanceTimersByTime(1000);
  expect(store.notice).toBeNull();
});

test('an error line goes after a while unless it is being read, and when its cause is mended', ({
  onTestFinished,
}) => {
  vi.useFakeTimers();
  onTestFinished(() => void vi.useRealTimers());
  const store = new Store();
  store.screen = 'idle';

  store.error = 'the disk is full';
  vi.advanceTimersByTime(30_000);
  expect(store.error).toBe('');

  let reading = true;
  store.watchToasts(() => reading);
  store.error = 'the disk is full';
  vi.advanceTimersByTime(60_000);
  expect(store.error).toBe('the disk is full');
  store.releaseToasts();
  vi.advanceTimersByTime(29_000);
  expect(store.error).toBe('the disk is full');
  reading = false;
  vi.advanceTimersByTime(1000);
  expect(store.error).toBe('');

  // Only the error that the mended cause raised goes with it.
  store.error = 'another failure';
  store.mend('the disk is full');
  expect(store.error).toBe('another failure');
  store.mend('another failure');
  expect(store.error).toBe('');

  // The loading screen has nothing else to show.
  store.screen = 'loading';
  store.error = 'The desk could not start';
  vi.advanceTimersByTime(60_000);
  expect(store.error).toBe('The desk could not start');

  // Work that is not saved is said until the learner dismisses it, read or not.
  store.screen = 'idle';
  store.lastingError('The last edit was not saved');
  const stopWatching = store.watchToasts(() => true);
  stopWatching();
  store.releaseToasts();
  vi.advanceTimersByTime(120_000);
  expect(store.error).toBe('The last edit was not saved');
  store.error = '';
  store.error = 'a passing failure';
  vi.advanceTimersByTime(30_000);
  expect(store.error).toBe('');
});

test('toasts the learner stopped reading go, though the strip heard no leave', ({
  onTestFinished,
}) => {
  vi.useFakeTimers();
  onTestFinished(() => void vi.useRealTimers());
  const store = new Store();
  store.screen = 'idle';
  let reading = true;
  store.watchToasts(() => reading);
  store.error = 'the disk is full';
  store.notify('Saved');

  vi.advanceTimersByTime(90_000);
  expect([store.error, store.notice?.message]).toEqual(['the disk is full', 'Saved']);
  // The pointer or the focus went with a button that was removed, and no event said so.
  reading = false;
  vi.advanceTimersByTime(1000);
  expect([store.error, store.notice]).toEqual(['', null]);
});

test('the studio goes back where it came from, unless that lesson has closed', async () => {
  const { store, bridge } = await started({
    open_past_lesson: () => ({ kind: 'engineering', lesson: { session_id: 'study-1' } }),
  });
  await store.revisitLesson('study-1');
  store.openVideo('study-1', 'Caches');
  store.openVideo('study-2', 'Queues');
  expect([store.screen, store.video]).toEqual([
    'video',
    { sessionId: 'study-2', title: 'Queues', from: 'classroom' },
  ]);
  await store.closeVideo();
  expect(store.screen).toBe('classroom');
  await vi.waitFor(() => expect(bridge.count('open_past_lesson')).toBe(2));

  store.openVideo('study-1', 'Caches');
  store.engineeringLesson = null;
  store.destination = 'progress';
  await store.closeVideo();
  expect([store.screen, store.video]).toEqual(['dashboard', null]);
});

test('a locked desk opens no studio, and Settings closes an open one', async () => {
  let focus: object | null = null;
  const { store } = await started({ get_app_state: () => appState({ focus }) });
  store.openVideo('study-1', 'Caches');
  store.openSettings('voices');
  expect([store.screen, store.video, store.destination]).toEqual(['idle', null, 'settings']);

  focus = { ...LOCK, session_id: 'study-9' };
  await store.refresh();
  store.openVideo('study-1', 'Caches');
  expect(store.video).toBeNull();
});

test('a lesson opened to watch its video finds the dock asked for, once, and only for itself', async () => {
  const { store } = await started({
    open_past_lesson: () => ({ kind: 'engineering', lesson: { session_id: 'study-1' } }),
  });
  await store.revisitLesson('study-1', 'watch');
  expect([store.takeDockRequest('study-2'), store.takeDockRequest('study-1')]).toEqual([
    null,
    null,
  ]);
  await store.revisitLesson('study-1', 'watch');
  expect([store.takeDockRequest('study-1'), store.takeDockRequest('study-1')]).toEqual([
    'watch',
    null,
  ]);
});

test('a discarded preparation that ends late leaves the class started again shown', async () => {
  let endDiscarded = () => {};
  let starts = 0;
  const { store } = await started({
    start_classroom_session: () => {
      starts += 1;
      if (starts > 1) return new Promise(() => {});
      return new Promise((_, reject) => {
        endDiscarded = () => reject(new Error('The lesson was discarded.'));
      });
    },
  });
  const discarded = store.startClass('german');
  await store.discardLesson('german', 'study-1');
  // What waits for the start waits no longer than the discard, not until the tutor has wound up.
  await discarded;
  expect(store.preparingClass).toBeNull();
  void store.startClass('german');
  const again = store.preparingClass;

  endDiscarded();
  await new Promise((ended) => setTimeout(ended));
  expect(store.preparingClass).toBe(again);
  expect(store.error).toBe('');
});

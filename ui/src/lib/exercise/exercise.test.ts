// @vitest-environment jsdom
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { parseInstructions } from './instructions';
import { draftSaver, holdDraft } from './draft.svelte';
import { Practice } from './practice.svelte';
import { splitReflection } from './reflection';
import { TypedCopy } from '$lib/lesson/typed-copy';

const NO_OWNER = { courseId: null, classroomSessionId: null, studySessionId: null };

test.each([
  ['1. one\n2. two', { produce: '', steps: ['one', 'two'], doneWhen: [], rest: '' }],
  ['- one\n- two', null],
  ['### Done when\n1. it runs', null],
  [
    '**You will produce**: a *map*\n\nFirst.\n\nSecond.\n\n## STEP by step\n- a\n\n## Done\n- b\n\n## Notes\n1. c',
    {
      produce: 'a *map*',
      steps: ['a'],
      doneWhen: ['b'],
      rest: 'First.\n\nSecond.\n\n## Notes\n\n1. c',
    },
  ],
])('the instructions %j', (markdown, parsed) => {
  expect(parseInstructions(markdown)).toEqual(parsed);
});

test.each([
  [' One free thought. ', ['One free thought.', '', '']],
  ['evidence: a\ntrade-off:b\r\n10x failure: c', ['a', 'b', 'c']],
  ['Evidence: \nTrade-off: b\n10× failure: ', ['', 'b', '']],
])('the reflection %j', (record, answers) => {
  expect(splitReflection(record)).toEqual(answers);
});

beforeEach(() => void vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** A desk that takes a second over each save. */
function slowDesk(studySessionId: string) {
  const stored = { draft: '', completed: false, reflection: '', refusing: false };
  async function invoke(
    command: string,
    args: { draft?: string; completed?: boolean; reflection?: string },
  ) {
    if (command === 'get_exercise') return { ...stored, starter_code: 'start' };
    await new Promise((resolve) => setTimeout(resolve, 1000));
    if (stored.refusing) throw 'Disk full.';
    Object.assign(stored, args);
  }
  vi.stubGlobal('desk', { invoke });
  return {
    stored,
    copy: () => new TypedCopy('exercise', { ...NO_OWNER, studySessionId }).read(),
    open: async () => (await Practice.open({ ...NO_OWNER, studySessionId }, false))!,
  };
}

test('what is typed during a save keeps its copy, and is there when the exercise reopens', async () => {
  const { stored, copy, open } = slowDesk('typing');
  const practice = await open();
  expect(practice.draft).toBe('start');

  practice.draft = 'one';
  await vi.advanceTimersByTimeAsync(1500);
  practice.draft = 'one two';
  await vi.advanceTimersByTimeAsync(300);
  expect([stored.draft, copy(), practice.saver.status]).toEqual(['one', 'one two', 'saving']);

  void practice.saver.send();
  const reopened = open();
  await vi.runAllTimersAsync();
  expect([stored.draft, copy(), (await reopened).draft]).toEqual(['one two', null, 'one two']);
});

test('a missing reflection holds back the completion until all three are filled', async () => {
  const { open } = slowDesk('reflecting');
  const practice = await open();
  practice.answers.fill('an answer');
  practice.answers[2] = ' ';
  void practice.setCompleted(true);
  await vi.runAllTimersAsync();
  expect(practice.completionError).toMatch(/^Fill in all three/);
  practice.answers[2] = 'it falls over';
  expect(practice.completionError).toBe('');
});

test('answers typed before the practice is complete are kept with the lesson, and come back', async () => {
  const { stored, open } = slowDesk('answering');
  const practice = await open();
  const type = (index: number, text: string) => {
    practice.answers[index] = text;
    practice.noteAnswers();
  };
  type(0, 'the trace of three sales');
  await vi.runAllTimersAsync();
  expect(stored).toMatchObject({
    completed: false,
    reflection: expect.stringMatching(/^Evidence: the trace of three sales\n/),
  });

  // Typed just before the lesson is left: the close sends it without waiting for a pause.
  type(1, 'refuse sales while cut off');
  void practice.keepAnswers();
  await vi.runAllTimersAsync();
  expect((await open()).answers).toEqual([
    'the trace of three sales',
    'refuse sales while cut off',
    '',
  ]);
  expect(stored.completed).toBe(false);
});

test('a completion right after typing is the last word, and a completed practice waits for its update', async () => {
  const { stored, open } = slowDesk('completing');
  const practice = await open();
  practice.answers.fill('an answer');
  practice.noteAnswers();
  void practice.setCompleted(true);
  await vi.runAllTimersAsync();
  expect([stored.completed, practice.recorded]).toEqual([true, true]);

  practice.answers[0] = 'changed after it was recorded';
  practice.noteAnswers();
  await practice.keepAnswers();
  await vi.runAllTimersAsync();
  expect(stored).toMatchObject({
    completed: true,
    reflection: expect.stringMatching(/^Evidence: an answer\n/),
  });
});

test('a draft that cannot be saved is retained, and holds back the completion', async () => {
  const { stored, copy, open } = slowDesk('refusing');
  const practice = await open();
  async function complete() {
    void practice.setCompleted(true);
    await vi.runAllTimersAsync();
  }
  practice.answers.fill('an answer');
  practice.draft = 'my work';

  stored.refusing = true;
  await complete();
  expect(practice.completion.error).toBe('Save the exercise draft before marking it complete.');
  expect([copy(), practice.completed]).toEqual(['my work', false]);

  stored.refusing = false;
  await complete();
  expect([stored.draft, stored.completed, copy()]).toEqual(['my work', true, null]);
});

test('a closed exercise lets its saver go once the draft is stored, and keeps it while shown', async () => {
  const { stored, open } = slowDesk('closing');
  const owner = { courseId: null, classroomSessionId: null, studySessionId: 'closing' };
  const [first, last] = [holdDraft(owner), holdDraft(owner)];
  const practice = await open();
  const close = async (release: () => Promise<void>) => {
    const closing = release();
    await vi.advanceTimersByTimeAsync(100);
    // Its save is still on its way.
    expect(draftSaver(owner)).toBe(practice.saver);
    await vi.runAllTimersAsync();
    await closing;
  };

  practice.draft = 'typed';
  await close(first);
  expect(stored.draft).toBe('typed');
  // Another workspace still shows the exercise.
  expect(draftSaver(owner)).toBe(practice.saver);

  practice.draft = 'typed more';
  await close(last);
  expect(stored.draft).toBe('typed more');
  expect(draftSaver(owner)).not.toBe(practice.saver);
});

test('answers typed just before the page goes come back, and a completed practice shows its edit unrecorded', async () => {
  const { stored, open } = slowDesk('quitting');
  const practice = await open();
  const type = (on: Practice, index: number, text: string) => {
    on.answers[index] = text;
    on.noteAnswers();
  };
  // Typed, and the page goes before anything is sent: a page made anew shows them and sends them.
  type(practice, 0, 'the trace of three sales');
  type(practice, 2, 'the ledger lock');
  const reopened = await open();
  expect(reopened.answers).toEqual(['the trace of three sales', '', 'the ledger lock']);
  await vi.runAllTimersAsync();
  expect(stored.reflection).toMatch(/^Evidence: the trace of three sales\n/);
  expect(localStorage.getItem('vellacord:unsaved-answers:study:quitting')).toBeNull();

  type(reopened, 1, 'refuse sales while cut off');
  void reopened.setCompleted(true);
  await vi.runAllTimersAsync();
  expect([stored.completed, reopened.answersUnrecorded]).toEqual([true, false]);

  // A recorded answer changed and left unrecorded comes back changed, marked, and not sent.
  type(reopened, 1, 'queue sales while cut off');
  expect(reopened.answersUnrecorded).toBe(true);
  const again = await open();
  await vi.runAllTimersAsync();
  expect([again.answers[1], again.answersUnrecorded]).toEqual(['queue sales while cut off', true]);
  expect(stored.reflection).toMatch(/Trade-off: refuse sales/);
  // Typed back, it is neither.
  type(again, 1, 'refuse sales while cut off');
  expect(again.answersUnrecorded).toBe(false);
  expect((await open()).answers[1]).toBe('refuse sales while cut off');
});

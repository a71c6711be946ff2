import type { ClassLessonWorkInput } from '$lib/api/generated';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { LessonWork, type OpenLesson } from './work.svelte';

beforeEach(() => void vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const settle = () => vi.advanceTimersByTimeAsync(0);

function openLesson(differences: Partial<OpenLesson> = {}) {
  const stored = {
    revision: 5,
    answers: new Map<number, number>(),
    work: {},
    refused: new Set<number | 'work'>(),
  };
  const commands = {
    save_class_check_answer: vi.fn(async ({ questionId, choice, expectedRevision }) => {
      if (stored.refused.has(questionId)) throw 'Disk full.';
      if (expectedRevision !== stored.revision) throw 'Stale.';
      stored.answers.set(questionId, choice);
      return { revision: ++stored.revision };
    }),
    save_class_lesson_work: vi.fn(async ({ input }: { input: ClassLessonWorkInput }) => {
      if (stored.refused.has('work')) throw 'Disk full.';
      Object.assign(stored.work, input.work);
    }),
    pause_class_lesson: vi.fn(),
  };
  const invoke = (command: keyof typeof commands, args: never) => commands[command](args);
  vi.stubGlobal('window', { desk: { invoke } });

  const responses = {
    1: { status: 'answered', answer: '2' },
    2: { status: 'answered', answer: '' },
    3: { status: 'draft', answer: '1' },
  } as const;
  const work = new LessonWork({
    session_id: 's',
    runtime: 'study',
    questions: [{ id: 1 }, { id: 2 }, { id: 3 }],
    check: { round_id: 'r', revision: 5, responses, submitted: false },
    checkpoint: null,
    ...differences,
  });
  return { work, stored, commands };
}

test('quick answers are saved in order, each on the revision of the one before', async () => {
  const { work, stored } = openLesson();
  expect(work.answers).toEqual([2, -1, -1]);

  work.choose(2, 0);
  const flushed = work.flush();
  work.choose(0, 1);
  work.choose(1, 3);
  await flushed;

  expect([...stored.answers]).toEqual([
    [3, 0],
    [1, 1],
    [2, 3],
  ]);
  expect([work.complete, work.round().expectedRevision]).toEqual([true, 8]);
});

test('a failed answer shows and blocks until that very answer is saved', async () => {
  const { work, stored, commands } = openLesson();
  stored.refused.add(1);
  work.choose(0, 1);
  work.choose(1, 3);
  await settle();

  expect(stored.answers).toEqual(new Map([[2, 3]]));
  expect(work.saveMessage).toBe('answers not saved: Disk full.');
  await expect(work.pause()).rejects.toThrow('Disk full.');
  expect(commands.pause_class_lesson).not.toHaveBeenCalled();

  stored.refused.clear();
  await work.flush();
  expect(stored.answers.get(1)).toBe(1);
  expect(work.saveMessage).toBe('answers saved with this lesson');
});

test('a newer save replaces the failed one of its question or key, and no other', async () => {
  const { work, stored } = openLesson();
  stored.refused.add(1).add('work');
  work.choose(0, 1);
  work.saveWork({ reflection: 'old', listened: true });
  await settle();

  stored.refused.clear();
  work.choose(0, 0);
  await work.pause({ reflection: 'new' });

  expect(stored).toMatchObject({
    revision: 6,
    answers: new Map([[1, 0]]),
    work: { reflection: 'new', listened: true },
  });
});

test('a position is sent once scrolling rests, and again only when it changed or failed', async () => {
  const { work, commands } = openLesson();
  const scroller = { scrollTop: 0, clientHeight: 500 };
  async function scrollTo(top: number, rest = 700) {
    scroller.scrollTop = top;
    work.trackPosition(
      scroller,
      { practice: { offsetTop: 1000 }, check: { offsetTop: 2000 } },
      false,
    );
    await vi.advanceTimersByTimeAsync(rest);
  }

  await scrollTo(100, 699);
  await scrollTo(699.6);
  await scrollTo(700);
  commands.save_class_lesson_work.mockRejectedValueOnce('Busy.');
  await scrollTo(1700);
  await scrollTo(1700);

  const sent = commands.save_class_lesson_work.mock.calls.map(
    ([{ input }]) => `${input.reading?.offset} ${input.stage}`,
  );
  expect(sent).toEqual(['700 practice', '1700 check', '1700 check']);
  expect(work.answerStatus).toBe('saved');
});

test('a review is left in its own first stage, where it was last scrolled to', async () => {
  const { work, commands } = openLesson({ kind: 'retrieval' });
  const scroller = { scrollTop: 40, clientHeight: 500 };
  work.trackPosition(scroller, { check: { offsetTop: 900 } }, false);
  scroller.scrollTop = 0;
  await work.savePosition();

  expect(commands.save_class_lesson_work.mock.lastCall).toMatchObject([
    { input: { stage: 'recall', reading: { offset: 40 } } },
  ]);
});

test('an older classroom lesson sends nothing', async () => {
  const { work, commands } = openLesson({ runtime: 'legacy' });
  work.choose(1, 1);
  work.trackPosition({ scrollTop: 50, clientHeight: 500 }, {}, false);
  await work.savePosition();
  await work.pause({ reflection: 'kept' });

  expect(Object.values(commands).flatMap((command) => command.mock.calls)).toEqual([]);
});

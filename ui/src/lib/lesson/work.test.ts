import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { LessonWork, type LessonCommands } from './work.svelte';

beforeEach(() => void vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const settle = () => vi.advanceTimersByTimeAsync(0);

function openLesson(runtime = 'study') {
  const stored = {
    revision: 5,
    answers: {} as Record<string, number>,
    work: {},
    refused: new Set<string>(),
  };
  const commands = {
    saveAnswer: vi.fn<LessonCommands<string>['saveAnswer']>(
      async ({ questionId, choice, expectedRevision }) => {
        if (stored.refused.has(questionId)) throw 'Disk full.';
        if (expectedRevision !== stored.revision) throw 'Stale.';
        stored.answers[questionId] = choice;
        return { revision: ++stored.revision };
      },
    ),
    saveWork: vi.fn<LessonCommands<string>['saveWork']>(async ({ work }) => {
      if (stored.refused.has('work')) throw 'Disk full.';
      Object.assign(stored.work, work);
    }),
    pause: vi.fn(),
  };
  const responses = {
    a: { status: 'answered', answer: '2' },
    b: { status: 'answered', answer: '' },
    c: { status: 'draft', answer: '1' },
  };
  const lesson = {
    session_id: 's',
    runtime,
    questions: [{ id: 'a' }, { id: 'b' }, { id: 'c' }],
    check: { round_id: 'r', revision: 5, responses },
  };
  return { work: new LessonWork(lesson, commands), stored, commands };
}

test('quick answers are saved in order, each on the revision of the one before', async () => {
  const { work, stored } = openLesson();
  expect(work.answers).toEqual([2, -1, -1]);

  work.choose(2, 0);
  const flushed = work.flush();
  work.choose(0, 1);
  work.choose(1, 3);
  await flushed;

  expect(Object.entries(stored.answers)).toEqual([
    ['c', 0],
    ['a', 1],
    ['b', 3],
  ]);
  expect([work.complete, work.round().expectedRevision]).toEqual([true, 8]);
});

test('a failed answer shows and blocks until that very answer is saved', async () => {
  const { work, stored, commands } = openLesson();
  stored.refused.add('a');
  work.choose(0, 1);
  work.choose(1, 3);
  await settle();

  expect(stored.answers).toEqual({ b: 3 });
  expect(work.saveMessage).toBe('answers not saved: Disk full.');
  await expect(work.pause()).rejects.toThrow('Disk full.');
  expect(commands.pause).not.toHaveBeenCalled();

  stored.refused.clear();
  await work.flush();
  expect(stored.answers).toEqual({ a: 1, b: 3 });
  expect(work.saveMessage).toBe('answers saved with this lesson');
});

test('a newer save replaces the failed one of its question or key, and no other', async () => {
  const { work, stored } = openLesson();
  stored.refused.add('a').add('work');
  work.choose(0, 1);
  work.saveWork({ reflection: 'old', listened: true });
  await settle();

  stored.refused.clear();
  work.choose(0, 0);
  await work.pause({ reflection: 'new' });

  expect(stored).toMatchObject({
    revision: 6,
    answers: { a: 0 },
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
  commands.saveWork.mockRejectedValueOnce('Busy.');
  await scrollTo(1700);
  await scrollTo(1700);
  scroller.clientHeight = 0;
  await scrollTo(0);

  const sent = commands.saveWork.mock.calls.map(
    ([{ reading, stage }]) => `${reading?.offset} ${stage}`,
  );
  expect(sent).toEqual(['700 practice', '1700 check', '1700 check']);
  expect(work.answerStatus).toBe('saved');
});

test('an older classroom lesson sends nothing', async () => {
  const { work, commands } = openLesson('classroom');
  work.choose(1, 1);
  await work.savePosition({ scrollTop: 50, clientHeight: 500 }, {});
  await work.pause({ reflection: 'kept' });

  expect(Object.values(commands).flatMap((command) => command.mock.calls)).toEqual([]);
});

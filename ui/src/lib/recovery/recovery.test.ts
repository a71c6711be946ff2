import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { AssessmentWork, type Response, type SaveResponse } from './assessment-work';
import type { EnrollmentRecoveryRecord } from './enrollment-record';
import { EnrollmentRecovery } from './enrollment-recovery';

const items = new Map<string, string>();
const storage = {
  getItem: (key: string) => items.get(key) ?? null,
  setItem: (key: string, value: string) => void items.set(key, value),
  removeItem: (key: string) => void items.delete(key),
};

beforeEach(() => {
  items.clear();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('enrolment choices', () => {
  const KEY = 'vellacord:enrollment-recovery:german';
  type Choices = { note: string };

  /** A back end that refuses stale writes, as the real one does. */
  function backEnd() {
    const desk = {
      course: { course_id: 'german', version: '1', fingerprint: 'aa' },
      draft: null as {
        id: string;
        revision: number;
        course: EnrollmentRecoveryRecord<Choices>['course'];
        configuration: Choices;
      } | null,
      getOptions: async () => ({ course: desk.course, default_configuration: { note: '' } }),
      getDraft: async () => desk.draft,
      async saveDraft({
        expected_revision,
        course,
        configuration,
      }: EnrollmentRecoveryRecord<Choices>) {
        if (expected_revision !== (desk.draft?.revision ?? null)) throw 'Stale draft.';
        if (course.version !== desk.course.version) throw 'Stale course.';
        return (desk.draft = {
          id: 'draft-1',
          revision: (expected_revision ?? 0) + 1,
          course,
          configuration,
        });
      },
    };
    return desk;
  }

  async function open(desk: ReturnType<typeof backEnd>, device: typeof storage | null = storage) {
    const store = new EnrollmentRecovery('german', desk, device);
    await store.load();
    return store;
  }

  async function editAndCrash(desk: ReturnType<typeof backEnd>, note: string) {
    (await open(desk)).edit({ note });
    vi.clearAllTimers();
  }

  test('an edit during a save is saved after it', async () => {
    const desk = backEnd();
    const store = await open(desk);
    store.edit({ note: 'first' });
    const saved = store.flush();
    store.edit({ note: 'second' });

    expect(await saved).toBe(true);
    expect(desk.draft).toMatchObject({ revision: 2, configuration: { note: 'second' } });
    expect(items.size).toBe(0);
  });

  test('an edit survives a crash', async () => {
    const desk = backEnd();
    await editAndCrash(desk, 'unsaved');

    expect((await open(desk)).snapshot().status).toBe('saved');
    expect(desk.draft?.configuration.note).toBe('unsaved');
  });

  test.each([
    [true, 'edited in conflict'],
    [false, undefined],
  ])('a new curriculum waits for the learner to choose (local: %s)', async (keepLocal, note) => {
    const desk = backEnd();
    await editAndCrash(desk, 'unsaved');
    desk.course = { ...desk.course, version: '2' };
    await editAndCrash(desk, 'edited in conflict');

    const store = await open(desk);
    store.edit({ note: 'edited in conflict' });
    expect(store.snapshot()).toMatchObject({
      status: 'conflict',
      error: expect.stringMatching(/Choose which/),
    });
    expect(await store.flush()).toBe(false);

    await store.resolve(keepLocal);
    expect(store.snapshot().status).toBe('saved');
    expect(desk.draft?.configuration.note).toBe(note);
    expect(items.size).toBe(0);
  });

  test.each(['{', '{"course":{"course_id":"italian"},"configuration":{}}'])(
    'the copy %s stays until discarded',
    async (text) => {
      items.set(KEY, text);
      const store = await open(backEnd());
      store.edit({ note: 'ignored' });
      expect([store.snapshot().status, items.get(KEY)]).toEqual(['error', text]);

      await store.resolve(false);
      expect([store.snapshot().status, items.size]).toEqual(['saved', 0]);
    },
  );

  test('a refused save without a recovery copy says both', async () => {
    const desk = backEnd();
    const store = await open(desk, null);
    desk.course = { ...desk.course, version: '2' };
    store.edit({ note: 'at risk' });
    await vi.advanceTimersByTimeAsync(600);

    expect(store.snapshot().error).toMatch(/^Stale course\. A recovery copy is unavailable/);
  });
});

describe('answers of a round', () => {
  const KEY = 'vellacord:assessment-work:r1';
  const blank: Response = { answer: '', status: 'draft' };
  const answered = (answer: string): Response => ({ answer, status: 'answered' });
  const round = (revision: number) => ({
    roundId: 'r1',
    revision,
    responses: { 1: blank, 2: blank },
  });
  const record = (pending: object, baseRevision = 3) =>
    JSON.stringify({ roundId: 'r1', baseRevision, pending });
  const saver = () => vi.fn<SaveResponse>(async (_id, _response, revision) => revision + 1);

  test('are saved oldest first, and again when changed in flight', async () => {
    const save = saver();
    const work = new AssessmentWork(round(3), save, storage);
    work.edit('2', answered('a'));
    work.edit('1', answered('b'));
    const saved = work.flush();
    work.edit('2', answered('c'));

    expect(await saved).toBe(true);
    expect(save.mock.calls).toEqual([
      ['2', answered('a'), 3],
      ['2', answered('c'), 4],
      ['1', answered('b'), 5],
    ]);
    expect(items.size).toBe(0);
  });

  test('outlive a refused save, a refresh and a restart', async () => {
    const work = new AssessmentWork(round(3), () => Promise.reject('Disk full.'), storage);
    work.edit('1', answered('a'));
    await vi.advanceTimersByTimeAsync(400);
    work.refresh(round(3));
    expect(work.snapshot()).toMatchObject({ error: 'Disk full.', responses: { 1: answered('a') } });

    const save = saver();
    expect(await new AssessmentWork(round(3), save, storage).flush()).toBe(true);
    expect(save.mock.calls).toEqual([['1', answered('a'), 3]]);
  });

  test('made on an older revision wait for the learner', async () => {
    items.set(KEY, record({ 1: answered('a'), 2: blank }));
    const save = saver();
    const work = new AssessmentWork(round(4), save, storage);
    work.edit('2', answered('ignored'));
    expect(await work.flush()).toBe(false);
    expect(work.snapshot()).toMatchObject({ status: 'conflict', responses: round(4).responses });

    expect(await work.resolve(round(4), true)).toBe(true);
    expect(save.mock.calls).toEqual([['1', answered('a'), 4]]);
  });

  test.each([
    '{',
    'null',
    record([]),
    record({ 9: blank }),
    record({ 1: { answer: 1 } }),
    record({}, -1),
  ])('in the unreadable record %s can only be discarded', async (text) => {
    items.set(KEY, text);
    const work = new AssessmentWork(round(3), saver(), storage);
    await expect(work.resolve(round(3), true)).rejects.toThrow('unreadable');
    expect(items.get(KEY)).toBe(text);

    expect(await work.resolve(round(3), false)).toBe(true);
    expect(items.size).toBe(0);
  });
});

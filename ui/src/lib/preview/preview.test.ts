import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { Handlers } from './handlers';
import { previewHandlers } from './index';
import { ACCEPTED_PATHS } from './storage';
import { createWorld } from './world';

let stored: Map<string, string>;

beforeEach(() => {
  stored = new Map();
  vi.stubGlobal('localStorage', {
    getItem: (key: string) => stored.get(key) ?? null,
    setItem: (key: string, value: string) => void stored.set(key, value),
  });
});

afterEach(() => vi.unstubAllGlobals());

function preview(query = ''): Handlers {
  return previewHandlers(createWorld(query));
}

async function draftFor(desk: Handlers, courseId: string, route: 'foundations' | 'diagnostic') {
  const options = await desk.get_enrollment_options({ courseId });
  return desk.save_enrollment_draft({
    input: {
      id: null,
      expected_revision: null,
      course: options.course,
      configuration: { ...options.default_configuration, entry: { route } },
    },
  });
}

test('a draft is saved once per change, and a stale or impossible one is refused', async () => {
  const desk = preview();
  const draft = await draftFor(desk, 'linux-bash', 'foundations');
  const save = (change: object, revision = draft.revision) =>
    desk.save_enrollment_draft({
      input: {
        id: draft.id,
        expected_revision: revision,
        course: draft.course,
        configuration: { ...draft.configuration, ...change },
      },
    });

  expect((await save({})).revision).toBe(1);
  expect((await save({ focus_policy: 'strict' })).revision).toBe(2);
  expect(() => save({ focus_policy: 'advisory' }, 1)).toThrow(
    'enrollment draft changed; reload it before saving',
  );
  expect(() => save({ pace: { session_minutes: 9, weekly_minutes: null } }, 2)).toThrow(
    'choose sessions of 10–480 minutes and a weekly pace that can contain a session',
  );
  expect(() =>
    desk.save_enrollment_draft({
      input: {
        id: null,
        expected_revision: null,
        course: { ...draft.course, fingerprint: 'old' },
        configuration: draft.configuration,
      },
    }),
  ).toThrow('curriculum changed; reload course options before saving this draft');
});

test('a placement check grades against the bank, follows up, and places the learner', async () => {
  const desk = preview();
  const draft = await draftFor(desk, 'linux-bash', 'diagnostic');
  let check = await desk.start_placement_check({
    draftId: draft.id,
    expectedRevision: 1,
    restart: false,
  });
  const { bankOf } = await import('./seed');
  const bank = bankOf('linux-bash')?.questions ?? [];
  const [missed, ...rest] = check.questions;
  expect(missed && bank.find((question) => question.id === missed.id)?.entry_point).toBe(
    'foundations',
  );

  let revision = check.revision;
  const answer = (id: string, right: boolean) => {
    const question = bank.find((each) => each.id === id);
    const choice = question?.choices.find((each) => (each.id === question.answer) === right);
    revision = desk.save_placement_response({
      draftId: draft.id,
      roundId: check.round_id,
      expectedRevision: revision,
      questionId: id,
      response: { answer: choice?.id ?? '', status: 'answered' },
    }) as number;
  };
  answer(missed?.id ?? '', false);
  expect(() =>
    desk.submit_placement_round({
      draftId: draft.id,
      roundId: check.round_id,
      expectedRevision: revision,
    }),
  ).toThrow('confirm or skip every question');
  rest.forEach((question) => answer(question.id, true));
  // The same answer again changes nothing, not even the revision.
  const again = revision;
  answer(rest[0]?.id ?? '', true);
  expect(revision).toBe(again);

  check = await desk.submit_placement_round({
    draftId: draft.id,
    roundId: check.round_id,
    expectedRevision: revision,
  });
  expect(check.criteria.filter((each) => each.verdict === 'needs_practice')).toHaveLength(1);
  expect(check.can_follow_up).toBe(true);
  check = await desk.continue_placement_check({ draftId: draft.id, roundId: check.round_id });
  expect(check.ordinal).toBe(2);
  expect(check.questions.length).toBeLessThanOrEqual(2);
  revision = check.revision;
  check.questions.forEach((question) => answer(question.id, false));
  check = await desk.submit_placement_round({
    draftId: draft.id,
    roundId: check.round_id,
    expectedRevision: revision,
  });

  expect(() => desk.get_path_recommendation({ draftId: draft.id, expectedRevision: 1 })).toThrow(
    'finish the diagnostic or choose another entry route before reviewing the path',
  );
  await desk.finish_placement_check({ draftId: draft.id, roundId: check.round_id });
  const recommendation = await desk.get_path_recommendation({
    draftId: draft.id,
    expectedRevision: 1,
  });
  expect(recommendation).toMatchObject({ route: 'diagnostic', entry_point: 'foundations' });

  expect(() =>
    desk.accept_class_path({
      input: { draft_id: draft.id, expected_revision: 1, recommendation_id: 'an older one' },
    }),
  ).toThrow('The recommendation changed. Review the current path before accepting it.');
  const path = await desk.accept_class_path({
    input: { draft_id: draft.id, expected_revision: 1, recommendation_id: recommendation.id },
  });
  expect(path.revision).toBe(1);
  expect((await desk.get_class_path({ courseId: 'linux-bash' }))?.reference).toEqual(
    path.reference,
  );
});

test.each([
  ['every answer right', 0, true],
  ['one answer wrong', 1, false],
])('a lesson check with %s is graded against the lesson', async (_, wrong, passed) => {
  const desk = preview('?classDue');
  const reply = await desk.start_classroom_session({ subjectId: 'system-design' });
  if (reply.kind !== 'engineering') throw new Error('expected an engineering lesson');
  const { lesson } = reply;
  const { checkQuestions, referenceLesson } = await import('./lessons');
  const questions = checkQuestions(referenceLesson('system-design'));
  let revision = lesson.check?.revision ?? 0;
  for (const [index, question] of questions.entries()) {
    const right = question.choices.indexOf(question.correct_answer);
    const choice = index < wrong ? (right + 1) % question.choices.length : right;
    const check = await desk.save_class_check_answer({
      sessionId: lesson.session_id,
      roundId: lesson.check?.round_id ?? '',
      expectedRevision: revision,
      questionId: index + 1,
      choice,
    });
    revision = check.revision;
  }
  expect(() =>
    desk.submit_class_check({
      sessionId: lesson.session_id,
      roundId: lesson.check?.round_id ?? '',
      expectedRevision: revision - 1,
      reflection: '',
    }),
  ).toThrow('Your saved answers changed. Review them, then submit again.');
  const result = await desk.submit_class_check({
    sessionId: lesson.session_id,
    roundId: lesson.check?.round_id ?? '',
    expectedRevision: revision,
    reflection: '',
  });
  expect(result.passed).toBe(passed);
  expect(result.corrections.filter((each) => !each.correct)).toHaveLength(wrong);
});

test('a study time that collides with an active class is refused with both times named', async () => {
  const desk = preview('?class=linux-bash&program=german');
  const slot = { id: null, subject_id: 'typescript', minute: 0, weekdays: [1], enabled: true };

  expect(() => desk.upsert_classroom_slot({ input: { ...slot, hour: 7 } })).toThrow(
    'TypeScript on Monday at 07:00 overlaps Linux Bash on Monday at 07:30 (45 min) and 1 other overlap. Choose another time or shorten a session.',
  );
  const saved = await desk.upsert_classroom_slot({ input: { ...slot, hour: 9 } });
  expect(saved.map((each) => each.hour)).toContain(9);
});

test('the tutor refuses an empty or overlong message and answers one of 2000 characters', async () => {
  const desk = preview();
  const owner = { studySessionId: 's1' };
  await expect(desk.send_chat_message({ ...owner, message: '   ' })).rejects.toThrow(
    'message cannot be empty',
  );
  await expect(desk.send_chat_message({ ...owner, message: 'x'.repeat(2001) })).rejects.toThrow(
    'message is too long; keep it under 2000 characters',
  );
  const turns = await desk.send_chat_message({ ...owner, message: ` ${'x'.repeat(2000)} ` });
  expect(turns.map((turn) => turn.role)).toEqual(['user', 'assistant']);
  expect(turns[1]?.follow_ups).toHaveLength(3);
});

test('saved paths that are not a list are refused, not taken as none', () => {
  stored.set(ACCEPTED_PATHS, '{"path": 1}');
  expect(() => preview().get_class_path({ courseId: 'system-design' })).toThrow(
    'Saved preview paths could not be read.',
  );
});

test('a refusal reads as its sentence alone', async () => {
  const { errorText } = await import('$lib/api/errors');
  let failure: unknown;
  try {
    await preview().quit_desk({});
  } catch (caught) {
    failure = caught;
  }
  expect(errorText(failure)).toBe('The browser preview cannot quit the desk.');
});

test('the live log holds each line once, oldest first, however many runs it spans', async () => {
  const lines = await preview().get_recent_execution_log({ limit: null });
  expect(lines.length).toBeGreaterThan(3);
  expect(new Set(lines.map((line) => line.id)).size).toBe(lines.length);
  expect(lines.map((line) => line.at)).toEqual(lines.map((line) => line.at).sort());
});

test('a class file is imported as the desk reads it, and any other file is refused', async () => {
  const desk = preview();
  const made = await desk.create_custom_course({
    brief: {
      title: 'Queues',
      outcome: 'Design a queue that survives a crash',
      background: '',
      trusted_hosts: [],
      agent: 'claude',
      model: 'opus',
      custom_agent_bin: '',
    },
    origin: 'manual',
  });
  const file = (format: string, draft: object = made.draft) =>
    JSON.stringify({
      format,
      brief: { title: '', outcome: 'short', custom_agent_bin: '/bin/sh' },
      draft,
    });

  expect(() => desk.import_custom_course({ text: file('vellacord-class/2') })).toThrow(
    'this is not a class file the desk understands (vellacord-class/2)',
  );
  expect(() => desk.import_custom_course({ text: '{' })).toThrow(/^not a class file: /);
  expect(() =>
    desk.import_custom_course({ text: file('vellacord-class/1', { label: 'Queues', topics: [] }) }),
  ).toThrow('not a class file: the draft has no short_code');
  const imported = await desk.import_custom_course({ text: file('vellacord-class/1') });
  expect(imported).toMatchObject({
    origin: 'import',
    brief: { title: 'Queues', custom_agent_bin: '' },
  });
  expect(imported.brief.outcome).toBe(made.draft.outcome);
});

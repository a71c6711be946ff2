import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { Command } from '$lib/api/client';
import { previewHandlers } from './index';
import { createWorld } from './world';

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('localStorage', { getItem: () => null, setItem: () => {} });
  vi.stubGlobal('window', { open: () => null });
  vi.stubGlobal('document', { createElement: () => ({ click: () => {} }) });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const brief = {
  title: 'Queues',
  outcome: 'Design a queue that survives a crash',
  background: '',
  trusted_hosts: [],
  agent: 'claude',
  model: 'opus',
  custom_agent_bin: '',
};
const confirmed = { kind: 'checkbox-and-cap', ticked: true, cap_usd: 2 };

/** Arguments by name, as a screen would send them. */
const SCALARS: Record<string, unknown> = {
  accepted: true,
  agent: 'claude',
  attemptId: 'attempt',
  choice: 0,
  choices: { tier: 'crafted' },
  completed: false,
  courseId: 'system-design',
  customBin: '',
  document: '{}',
  draftId: 'draft-system-design-x',
  engine: 'piper',
  expectedRevision: 1,
  focus: 'system-design',
  force: false,
  freeOnly: true,
  height: 300,
  id: 'custom-queues',
  ids: [],
  index: 0,
  key: '',
  level: 'hard',
  limit: null,
  line: 'help',
  lineIds: [],
  localTime: '08:00',
  marks: [],
  message: 'Why?',
  minutes: 10,
  model: 'opus',
  monthlyBudgetUsd: 20,
  note: '',
  occurrenceId: 'preview-1',
  openingConfirmed: true,
  origin: 'manual',
  ownerId: 'past-2',
  path: '/tmp/file',
  phrase: 'any phrase',
  provider: 'brave',
  questionId: 'q1',
  read: true,
  reason: 'Too slow.',
  reflection: '',
  refresh: false,
  response: { answer: '', status: 'skipped' },
  restart: false,
  revisit: false,
  roundId: 'round',
  runId: 'desk',
  runner: 'claude-cli',
  searxngUrl: '',
  sessionId: 'preview-1',
  source: 'study',
  stage: 'foundations',
  status: 'dismissed',
  studySessionId: 'preview-1',
  subjectId: 'system-design',
  text: '{}',
  unit: 'foundations',
  url: 'https://example.org',
  value: '',
  version: 3,
  voice: 'en_GB-alba-medium',
};

const take = { id: 'take-preview-1-1' };

/** Records whose shape depends on the command, and the ids of a video take. */
const RECORDS: Partial<Record<Command, object>> = {
  get_video_job: take,
  approve_script: take,
  apply_script_cut: take,
  mark_script_lines: take,
  revise_script: take,
  approve_sketch: take,
  render_final_video: take,
  discard_video: take,
  complete_setup: { input: { escape_phrase: 'x'.repeat(40) } },
  configure_classroom_program: {
    input: {
      subject_id: 'system-design',
      enabled: true,
      agent: 'claude',
      model: 'opus',
      session_minutes: 45,
    },
  },
  upsert_classroom_slot: {
    input: { subject_id: 'system-design', hour: 20, minute: 0, weekdays: [7], enabled: true },
  },
  plan_classroom_schedule: {
    input: {
      subject_id: 'javascript',
      target_weekly_minutes: 60,
      windows: [{ weekdays: [7], start_hour: 12, start_minute: 0, end_hour: 14, end_minute: 0 }],
      commit: false,
    },
  },
  save_class_lesson_work: { input: { session_id: 'preview-1' } },
  submit_classroom_engineering_session: { input: { session_id: 1, answers: [] } },
  submit_language_session: {
    input: {
      session_id: 1,
      answers: [],
      writing_response: '',
      speaking_completed: false,
      listened: false,
      confidence: 3,
    },
  },
  submit_class_language_check: { input: {} },
  save_enrollment_draft: {
    input: {
      id: null,
      course: { course_id: 'system-design', version: 'v1', fingerprint: 'old' },
      configuration: {},
    },
  },
  accept_class_path: {
    input: { draft_id: 'draft-system-design-x', expected_revision: 1, recommendation_id: 'r' },
  },
  revise_class_path: {
    input: {
      course_id: 'system-design',
      expected_revision: 1,
      change: { kind: 'bypass', topics: ['cap-theorem'] },
    },
  },
  create_custom_course: { brief },
  save_custom_course_brief: { brief },
  save_custom_course_draft: { draft: { topics: [] } },
  save_exercise_draft: {
    draft: 'my draft',
    studySessionId: null,
    classroomSessionId: 7,
    courseId: null,
  },
  save_runner_configuration: {
    configuration: { runner: 'claude-cli', models: ['opus'], custom_command: '' },
  },
  set_agent_policy: { policy: { fallback_agent: null, fallback_model: '', monthly_budget_usd: 0 } },
  set_class_audio: {
    preference: { enabled: true, engine: 'system', teacher_voice: '', student_voice: '' },
  },
  set_class_focus_policy: { policy: 'focused' },
  get_dashboard: { query: { search: '' } },
  start_video: { request: { session_id: 'preview-1', choices: { tier: 'crafted' }, confirmed } },
  resume_video: { request: { id: 'take-preview-1-1' } },
  new_video_take: { request: { id: 'take-preview-1-1', reason: 'Too slow.', confirmed } },
  edit_script_line: { edit: { id: 'take-preview-1-1', line_id: 'L1', spoken: 'Hello there.' } },
  set_frame_template: { request: { id: 'take-preview-1-1', frame_id: 'f1', template: 'card' } },
  set_frame_words: { request: { id: 'take-preview-1-1', line_id: 'L1', on_screen: 'Hello' } },
  get_chat: { courseId: null },
  send_chat_message: { courseId: null },
  get_exercise: { courseId: null },
  save_exercise_completion: { courseId: null, studySessionId: null, classroomSessionId: 7 },
  save_lesson_pdf: {
    body: btoa('%PDF-1.7'),
    headers: { 'x-lesson-source': 'study', 'x-lesson-owner': 'past-2' },
  },
};

test('every command answers, or refuses with a sentence of its own rather than a fault', async () => {
  const world = createWorld('?classDue&video=preview&tick=10');
  const handlers = previewHandlers(world) as unknown as Record<string, (args: object) => unknown>;
  const faults: string[] = [];
  // What the others work on comes first: a class, a lesson, a video take.
  const first = ['create_custom_course', 'start_classroom_session', 'list_lesson_videos'];
  const rest = Object.keys(handlers).filter((command) => !first.includes(command));
  for (const command of [...first, ...rest.sort()]) {
    const args = new Proxy(RECORDS[command as Command] ?? {}, {
      get: (record, name: string) =>
        name in record ? record[name as keyof typeof record] : SCALARS[name],
    });
    const settled = (async () => handlers[command]?.(args))().then(
      () => null,
      (failure: unknown) => failure,
    );
    await vi.advanceTimersByTimeAsync(60_000);
    const failure = await settled;
    if (failure === null) continue;
    if (!(failure instanceof Error) || failure.constructor !== Error || !failure.message) {
      faults.push(`${command}: ${String(failure)}`);
    }
  }
  expect(faults).toEqual([]);
});

// Enrolment drafts and the placement check, with the desk's rules, kept in local storage.
import type {
  DiagnosticView,
  EnrollmentConfiguration,
  EnrollmentDraft,
  EnrollmentOptions,
  SaveEnrollmentDraft,
} from '$lib/api/generated';
import { instant } from './clock';
import { isLanguage, referenceOf, topicsOf } from './courses';
import type { Area } from './handlers';
import { refuse } from './refuse';
import {
  followUps,
  grade,
  newRound,
  questionView,
  saveResponse,
  submitRound,
  type Round,
} from './rounds';
import { runnerOf, validModel } from './runners';
import { bankOf, courseOf, type SeedBankQuestion } from './seed';
import { ENROLLMENT, PLACEMENT, readList, readRecord, write } from './storage';
import type { World } from './world';

export interface PlacementAttempt {
  attempt_id: string;
  /** What the check was built for: the course's fingerprint, the goal and the entry route. */
  fits: string;
  rounds: Round[];
  completed: boolean;
}

let made = 0;
export const newId = (prefix: string) =>
  `${prefix}-${Date.now().toString(36)}${(made++).toString(36)}`;

export function courseFor(courseId: string) {
  return courseOf(courseId) ?? refuse(`unknown course: ${courseId}`);
}

export function enrolmentOptions(world: World, courseId: string): EnrollmentOptions {
  const course = courseFor(courseId);
  const language = course.kind === 'language';
  const programme = world.programmes.get(courseId);
  const stageLabel = (stage: string) =>
    course.entry_points.find((entry) => entry.id === stage)?.label ?? stage;
  return {
    course: referenceOf(course),
    entry_points: course.entry_points,
    familiarity_options: topicsOf(courseId).map((topic) => ({
      id: topic.id,
      label: topic.label,
      group: language ? null : stageLabel(topic.stage),
    })),
    default_configuration: {
      goal: language
        ? { kind: 'language_level', target_level: programme?.targetLevel ?? 'B1', note: '' }
        : { kind: 'course_outcome', note: '' },
      entry: { route: 'foundations' },
      pace: { session_minutes: programme?.sessionMinutes ?? 45, weekly_minutes: null },
      tutor: {
        provider: programme?.agent ?? world.agent,
        model: programme?.model ?? world.model,
        custom_agent_bin: programme?.customBin || null,
      },
      focus_policy: programme?.focusPolicy ?? 'advisory',
      audio: { enabled: false, engine: '', teacher_voice: '', student_voice: '' },
    },
    diagnostic_available: !courseId.startsWith('custom-'),
  };
}

export function storedDraft(courseId: string): EnrollmentDraft | null {
  return readRecord<EnrollmentDraft>(ENROLLMENT + courseId);
}

export function draftById(draftId: string): EnrollmentDraft {
  const courseId = draftId.replace(/^draft-/, '').replace(/-[^-]+$/, '');
  const draft = storedDraft(courseId);
  if (!draft || draft.id !== draftId) refuse('This enrolment draft is no longer in the preview.');
  return draft;
}

function checkConfiguration(
  world: World,
  courseId: string,
  configuration: EnrollmentConfiguration,
) {
  const options = enrolmentOptions(world, courseId);
  const levels = options.entry_points.map((entry) => entry.id);
  const { entry, goal, pace, tutor } = configuration;
  if (entry.route === 'manual') {
    if (!levels.includes(entry.entry_point)) {
      refuse(isLanguage(courseId) ? 'unknown starting level' : 'unknown course starting point');
    }
    const known = new Set(options.familiarity_options.map((option) => option.id));
    const named = entry.familiar_competencies;
    if (new Set(named).size !== named.length || named.some((id) => !known.has(id))) {
      refuse('familiarity must reference distinct competencies in this course');
    }
  }
  if (goal.kind === 'language_level') {
    const start = entry.route === 'manual' ? levels.indexOf(entry.entry_point) : 0;
    const target = levels.indexOf(goal.target_level);
    if (target < 0) refuse('unknown starting level');
    if (target < start) refuse('the target level must include the chosen starting level');
  }
  const minutes = pace.session_minutes;
  if (
    minutes < 10 ||
    minutes > 480 ||
    (pace.weekly_minutes !== null && pace.weekly_minutes < minutes)
  ) {
    refuse('choose sessions of 10–480 minutes and a weekly pace that can contain a session');
  }
  if (!runnerOf(tutor.provider) || !validModel(tutor.model)) {
    refuse('choose a supported provider and a nonempty provider-specific model ID');
  }
  if (runnerOf(tutor.provider)?.provider === 'custom' && !tutor.custom_agent_bin?.trim()) {
    refuse('the custom provider needs a valid executable path');
  }
}

export function saveDraft(world: World, input: SaveEnrollmentDraft): EnrollmentDraft {
  const courseId = input.course.course_id;
  const current = referenceOf(courseFor(courseId));
  if (
    current.fingerprint !== input.course.fingerprint ||
    current.version !== input.course.version
  ) {
    refuse('curriculum changed; reload course options before saving this draft');
  }
  const stored = storedDraft(courseId);
  if (input.id == null && input.expected_revision != null)
    refuse('a new draft has no prior revision');
  if (input.id != null) {
    if (!stored || stored.id !== input.id) {
      const other = input.id.startsWith(`draft-${courseId}-`);
      refuse(
        other
          ? 'enrollment draft changed; reload it before saving'
          : 'this draft cannot be changed for that course',
      );
    }
    if (stored.revision !== input.expected_revision)
      refuse('enrollment draft changed; reload it before saving');
  }
  checkConfiguration(world, courseId, input.configuration);
  const now = instant();
  if (input.id != null && stored) {
    if (JSON.stringify(stored.configuration) === JSON.stringify(input.configuration)) return stored;
    const saved = {
      ...stored,
      configuration: input.configuration,
      revision: stored.revision + 1,
      updated_at: now,
    };
    write(ENROLLMENT + courseId, saved);
    return saved;
  }
  const draft: EnrollmentDraft = {
    id: newId(`draft-${courseId}`),
    course: current,
    configuration: input.configuration,
    status: 'draft',
    revision: 1,
    accepted_class_id: null,
    created_at: now,
    updated_at: now,
  };
  write(ENROLLMENT + courseId, draft);
  return draft;
}

function fitsOf(draft: EnrollmentDraft): string {
  const { goal, entry } = draft.configuration;
  return JSON.stringify([
    referenceOf(courseFor(draft.course.course_id)).fingerprint,
    goal,
    entry.route,
  ]);
}

export function attemptsOf(draftId: string): PlacementAttempt[] {
  return readList<PlacementAttempt>(PLACEMENT + draftId);
}

export function latestAttempt(draftId: string): PlacementAttempt | undefined {
  return attemptsOf(draftId).at(-1);
}

function saveAttempt(draftId: string, attempt: PlacementAttempt) {
  const attempts = attemptsOf(draftId).filter((each) => each.attempt_id !== attempt.attempt_id);
  write(PLACEMENT + draftId, [...attempts, attempt]);
}

export function bankQuestions(courseId: string): SeedBankQuestion[] {
  return bankOf(courseId)?.questions ?? [];
}

function placementView(draft: EnrollmentDraft, attempt: PlacementAttempt): DiagnosticView {
  const courseId = draft.course.course_id;
  const course = courseFor(courseId);
  const bank = bankOf(courseId);
  const questions = bankQuestions(courseId);
  const round = attempt.rounds.at(-1) as Round;
  const criteria = grade(attempt.rounds, questions);
  const asked = new Set(attempt.rounds.flatMap((each) => each.question_ids));
  const firstRound = questions.filter((question) => question.followup_for === null);
  return {
    attempt_id: attempt.attempt_id,
    round_id: round.round_id,
    ordinal: round.ordinal,
    revision: round.revision,
    questions: round.question_ids
      .map((id) => questions.find((question) => question.id === id))
      .filter((question) => question !== undefined)
      .map(questionView),
    responses: round.responses,
    criteria,
    submitted: round.submitted,
    completed: attempt.completed,
    can_follow_up:
      !attempt.completed && round.submitted && followUps(criteria, questions, asked).length > 0,
    matches_draft: attempt.fits === fitsOf(draft),
    course: referenceOf(course),
    scope_note: bank?.scope_note ?? '',
    estimated_minutes: bank?.estimated_minutes ?? 10,
    stages: course.entry_points.map((entry) => {
      const inStage = firstRound.filter((question) => question.entry_point === entry.id);
      return {
        id: entry.id,
        label: entry.label,
        questions: inStage.length,
        samples: inStage.map((question) => question.label),
      };
    }),
  };
}

function roundOf(attempt: PlacementAttempt | undefined, roundId: string): Round {
  const round = attempt?.rounds.find((each) => each.round_id === roundId);
  if (!attempt || !round) refuse('This placement round is no longer open.');
  return round;
}

export function enrolmentArea(world: World) {
  return {
    get_enrollment_options: ({ courseId }) => enrolmentOptions(world, courseId),
    get_enrollment_draft: ({ courseId }) => {
      const draft = storedDraft(courseId);
      return draft && draft.status === 'draft' ? draft : null;
    },
    save_enrollment_draft: ({ input }) => saveDraft(world, input),
    get_placement_check: ({ draftId }) => {
      const draft = draftById(draftId);
      const attempt = latestAttempt(draftId);
      return attempt ? placementView(draft, attempt) : null;
    },
    start_placement_check: ({ draftId, expectedRevision, restart }) => {
      const draft = draftById(draftId);
      if (draft.revision !== expectedRevision)
        refuse('enrollment draft changed; reload it before saving');
      const open = latestAttempt(draftId);
      if (open && !open.completed && !restart && open.fits === fitsOf(draft))
        return placementView(draft, open);
      const questions = bankQuestions(draft.course.course_id).filter(
        (question) => question.followup_for === null,
      );
      if (questions.length === 0) refuse('This class has no placement questions.');
      const attempt: PlacementAttempt = {
        attempt_id: newId('placement'),
        fits: fitsOf(draft),
        rounds: [newRound(newId('round'), 1, questions)],
        completed: false,
      };
      saveAttempt(draftId, attempt);
      return placementView(draft, attempt);
    },
    save_placement_response: ({ draftId, roundId, expectedRevision, questionId, response }) => {
      const draft = draftById(draftId);
      const attempt = latestAttempt(draftId);
      const round = roundOf(attempt, roundId);
      const question = bankQuestions(draft.course.course_id).find((each) => each.id === questionId);
      const revision = saveResponse(round, expectedRevision, question, response);
      saveAttempt(draftId, attempt as PlacementAttempt);
      return revision;
    },
    submit_placement_round: ({ draftId, roundId, expectedRevision }) => {
      const draft = draftById(draftId);
      const attempt = latestAttempt(draftId) as PlacementAttempt;
      submitRound(roundOf(attempt, roundId), expectedRevision);
      saveAttempt(draftId, attempt);
      return placementView(draft, attempt);
    },
    continue_placement_check: ({ draftId, roundId }) => {
      const draft = draftById(draftId);
      const attempt = latestAttempt(draftId) as PlacementAttempt;
      const round = roundOf(attempt, roundId);
      const questions = bankQuestions(draft.course.course_id);
      const asked = new Set(attempt.rounds.flatMap((each) => each.question_ids));
      const next = followUps(grade(attempt.rounds, questions), questions, asked);
      if (
        !round.submitted ||
        attempt.completed ||
        round !== attempt.rounds.at(-1) ||
        next.length === 0
      ) {
        refuse('no further prerequisite questions are available for this check');
      }
      attempt.rounds.push(newRound(newId('round'), round.ordinal + 1, next));
      saveAttempt(draftId, attempt);
      return placementView(draft, attempt);
    },
    finish_placement_check: ({ draftId, roundId }) => {
      const draft = draftById(draftId);
      const attempt = latestAttempt(draftId) as PlacementAttempt;
      const round = roundOf(attempt, roundId);
      if (!round.submitted) refuse('confirm or skip every question');
      attempt.completed = true;
      saveAttempt(draftId, attempt);
      return placementView(draft, attempt);
    },
  } satisfies Area;
}

// Lessons of the simulation: the reference lessons of the seed, graded against their own answers.
import type {
  CheckView,
  ClassroomCorrectionView,
  EngineeringLesson,
  EngineeringLessonView,
  LanguageCheckResult,
  LanguageLesson,
  LanguageLessonView,
} from '$lib/api/generated';
import { instant } from './clock';
import type { Area } from './handlers';
import { languageProgress } from './programmes';
import { pause, refuse } from './refuse';
import {
  conceptsOf,
  courseOf,
  languageOf,
  lessonOf,
  lessons,
  type SeedLesson,
  type SeedLessonQuestion,
  type SeedUnit,
} from './seed';
import { shapedLesson } from './shaped';
import { changed, type Sitting, type World } from './world';

export const ENGINEERING_PASS = 0.8;
export const LANGUAGE_PASS = 0.6;

const UNVERIFIED_NOTE =
  'The sources of this lesson could not be retrieved while it was written; check its claims against the references before relying on them.';

export interface CheckQuestion extends SeedLessonQuestion {
  choices: string[];
}

/** The questions of a lesson's knowledge check: those with choices to pick from. */
export function checkQuestions(lesson: SeedLesson): CheckQuestion[] {
  return lesson.questions.filter((question): question is CheckQuestion =>
    Array.isArray(question.choices),
  );
}

/** The reference lesson a class teaches from, or any lesson when it names none the seed holds. */
export function referenceLesson(subjectId: string): SeedLesson {
  const named = courseOf(subjectId)?.reference_lessons ?? [];
  const found = named.map(lessonOf).find((lesson) => lesson !== undefined);
  return found ?? (lessons[0] as SeedLesson);
}

/** The lesson an engineering class opens: with `shaped`, the one written in a video's shape. */
export function openedLesson(world: World, subjectId: string): SeedLesson {
  const lesson = referenceLesson(subjectId);
  return world.switches.shaped ? shapedLesson(lesson) : lesson;
}

function firstUnit(subjectId: string, level: string): { unit: SeedUnit; level: string } {
  const language = languageOf(subjectId) ?? refuse(`unknown classroom subject: ${subjectId}`);
  const found = language.levels.find((each) => each.level === level) ?? language.levels[0];
  const unit = found?.units[0];
  if (!found || !unit) refuse('This language has no lessons yet.');
  return { unit, level: found.level };
}

function unitMarkdown(unit: SeedUnit): string {
  const list = (items: string[]) => items.map((item) => `- ${item}`).join('\n');
  return [
    `## ${unit.title}`,
    unit.scenario + '.',
    '## Grammar',
    list(unit.grammar),
    '## Words',
    list(unit.vocabulary.map((word) => `**${word.term}**: ${word.meaning}. *${word.example}*`)),
    '## Pronunciation',
    list(unit.pronunciation),
    '## How people say it',
    unit.pragmatics,
    '## Culture',
    unit.culture,
  ].join('\n\n');
}

function checkOf(sitting: Sitting): CheckView {
  const responses: CheckView['responses'] = {};
  for (const [id, choice] of Object.entries(sitting.responses)) {
    responses[id] = { answer: String(choice ?? ''), status: choice == null ? 'draft' : 'answered' };
  }
  return {
    round_id: `${sitting.sessionId}-check`,
    revision: sitting.revision,
    responses,
    submitted: sitting.status !== 'in_progress',
  };
}

/** What every lesson view says of where its sitting stands. */
function sittingState(sitting: Sitting) {
  return {
    session_id: sitting.sessionId,
    runtime: 'study',
    lifecycle: sitting.status === 'in_progress' ? 'active' : 'completed',
    revision: sitting.revision,
    checkpoint: null,
    check: checkOf(sitting),
  } as const;
}

function engineeringView(world: World, sitting: Sitting): EngineeringLessonView {
  const course = courseOf(sitting.subjectId);
  const lesson = openedLesson(world, sitting.subjectId);
  const concept = conceptsOf(sitting.subjectId).find((each) => each.slug === lesson.slug);
  const { switches } = world;
  return {
    ...sittingState(sitting),
    outcome: sitting.score === null ? null : engineeringResult(sitting),
    subject_id: sitting.subjectId,
    label: course?.label ?? sitting.subjectId,
    short_code: course?.short_code ?? '',
    title: lesson.title,
    concept_slug: lesson.slug,
    concept_title: concept?.title ?? lesson.title,
    category: concept?.category ?? 'fundamentals',
    curriculum: concept?.curriculum ?? {
      phase: 'foundations',
      core: true,
      learner_outcome: lesson.key_takeaways[0] ?? '',
      mechanisms: [],
      production_scenario: '',
      misconceptions: [],
      evidence: '',
      artifact: lesson.exercise.deliverable ?? '',
      primary_sources: lesson.resources.map((resource) => resource.url),
      related_concepts: [],
    },
    prerequisites: concept?.prereqs ?? [],
    session_index: 1,
    why_now: 'It is the first topic of your route.',
    markdown: lesson.markdown,
    resources: lesson.resources,
    review_notes: [],
    research_note: switches.unverified ? UNVERIFIED_NOTE : null,
    level: switches.beginner ? 'beginner' : 'standard',
    questions: checkQuestions(lesson).map((question, index) => ({
      id: index + 1,
      prompt: question.prompt,
      choices: question.choices,
      section: question.section,
      learning_objective: question.learning_objective,
    })),
    exercise: lesson.exercise,
    kind: 'lesson',
    fresh_sample: false,
    agent_used: world.programmes.get(sitting.subjectId)?.agent ?? world.agent,
    prompt_profile: course?.prompt_profile ?? '',
    prompt_version: 'v1',
    estimated_minutes: world.programmes.get(sitting.subjectId)?.sessionMinutes ?? 45,
    plan: { learn_minutes: 20, practice_minutes: 15, check_minutes: 10 },
    status: sitting.status,
  };
}

function languageView(world: World, sitting: Sitting): LanguageLessonView {
  const language =
    languageOf(sitting.subjectId) ?? refuse(`unknown classroom subject: ${sitting.subjectId}`);
  const { unit, level } = firstUnit(
    sitting.subjectId,
    world.programmes.get(sitting.subjectId)?.startLevel ?? 'A1',
  );
  return {
    ...sittingState(sitting),
    outcome: sitting.score === null ? null : { ...languageResult(world, sitting) },
    language: language.language,
    label: language.label,
    native_label: language.native_label,
    level,
    unit_slug: unit.slug,
    phase: 1,
    phase_label: 'Meet the language',
    phase_requirement: null,
    title: unit.title,
    scenario: unit.scenario,
    can_do: unit.can_do,
    markdown: unitMarkdown(unit),
    phrases: unit.phrases,
    dialogue: unit.dialogue,
    questions: unit.checks.map((check, index) => ({
      id: index + 1,
      prompt: check.prompt,
      choices: check.choices,
      strand: check.strand,
    })),
    speaking_prompt: unit.speaking_prompt,
    writing_prompt: unit.writing_prompt,
    listen_text: unit.dialogue.map((line) => line.target).join(' '),
    speech_locale: language.language === 'german' ? 'de-DE' : 'it-IT',
    estimated_minutes: world.programmes.get(sitting.subjectId)?.sessionMinutes ?? 30,
    status: sitting.status,
  };
}

/** Each answer against the lesson's own, and the share of them right. */
export function corrections(
  sitting: Sitting,
  prompts: string[],
  choices: string[][],
  explanations: string[],
) {
  const list: ClassroomCorrectionView[] = sitting.answers.map((right, index) => {
    const chosen = sitting.responses[String(index + 1)];
    return {
      question_id: index + 1,
      prompt: prompts[index] ?? '',
      selected_answer: chosen == null ? '' : (choices[index]?.[chosen] ?? ''),
      correct_answer: choices[index]?.[right] ?? '',
      correct: chosen === right,
      explanation: explanations[index] ?? '',
    };
  });
  const score = list.length ? list.filter((each) => each.correct).length / list.length : 0;
  return { list, score };
}

function engineeringResult(sitting: Sitting) {
  const lesson = referenceLesson(sitting.subjectId);
  const questions = checkQuestions(lesson);
  const graded = corrections(
    sitting,
    questions.map((question) => question.prompt),
    questions.map((question) => question.choices),
    questions.map((question) => question.explanation),
  );
  return {
    session_id: sitting.sessionId,
    subject_id: sitting.subjectId,
    passed: graded.score >= ENGINEERING_PASS,
    score: graded.score,
    corrections: graded.list,
    kind: 'lesson' as const,
    fresh_sample: false,
  };
}

function languageResult(world: World, sitting: Sitting): LanguageCheckResult {
  const { unit } = firstUnit(
    sitting.subjectId,
    world.programmes.get(sitting.subjectId)?.startLevel ?? 'A1',
  );
  const graded = corrections(
    sitting,
    unit.checks.map((check) => check.prompt),
    unit.checks.map((check) => check.choices),
    unit.checks.map((check) => check.explanation),
  );
  const progress = languageProgress(world, sitting.subjectId) ?? refuse('unknown language');
  return {
    session_id: sitting.sessionId,
    passed: graded.score >= LANGUAGE_PASS,
    score: graded.score,
    corrections: graded.list,
    level_advanced_to: null,
    current_level: progress.current_level,
    progress,
  };
}

export function lessonReply(world: World, sitting: Sitting): EngineeringLesson | LanguageLesson {
  return sitting.kind === 'language'
    ? { kind: 'language', lesson: languageView(world, sitting) }
    : { kind: 'engineering', lesson: engineeringView(world, sitting) };
}

function openSitting(world: World, subjectId: string): Sitting {
  const course = courseOf(subjectId) ?? refuse(`unknown classroom subject: ${subjectId}`);
  const kind = course.kind;
  const answers =
    kind === 'language'
      ? firstUnit(subjectId, world.programmes.get(subjectId)?.startLevel ?? 'A1').unit.checks.map(
          (check) => check.correct_index,
        )
      : checkQuestions(referenceLesson(subjectId)).map((question) =>
          question.choices.indexOf(question.correct_answer),
        );
  const sitting: Sitting = {
    sessionId: `preview-${world.nextSitting++}`,
    subjectId,
    kind,
    answers,
    responses: Object.fromEntries(answers.map((_, index) => [String(index + 1), null])),
    revision: 1,
    status: 'in_progress',
    score: null,
    openedAt: instant(),
    title:
      kind === 'language'
        ? firstUnit(subjectId, 'A1').unit.title
        : referenceLesson(subjectId).title,
  };
  world.sittings.set(sitting.sessionId, sitting);
  return sitting;
}

function sittingOf(world: World, sessionId: string): Sitting {
  return world.sittings.get(sessionId) ?? refuse('This lesson is no longer in the desk.');
}

function finish(world: World, sitting: Sitting) {
  sitting.status = 'completed';
  const programme = world.programmes.get(sitting.subjectId);
  if (programme) programme.completed += 1;
  for (const slot of world.slots) if (slot.subjectId === sitting.subjectId) slot.owed = false;
  if (world.focus?.session_id === sitting.sessionId) world.focus = null;
  world.chats.clear();
  changed(world);
}

function submitCheck(world: World, sessionId: string, roundId: string, expectedRevision: number) {
  const sitting = sittingOf(world, sessionId);
  if (roundId !== `${sessionId}-check`) refuse('This knowledge check belongs to another lesson.');
  if (expectedRevision !== sitting.revision)
    refuse('Your saved answers changed. Review them, then submit again.');
  if (Object.values(sitting.responses).some((choice) => choice == null))
    refuse('Answer every knowledge check before submitting.');
  finish(world, sitting);
  return sitting;
}

export function lessonArea(world: World) {
  return {
    start_classroom_session: async ({ subjectId }) => {
      if (!world.slots.some((slot) => slot.subjectId === subjectId)) {
        refuse("Add a study time in this class's Schedule tab before starting it.");
      }
      const holder = world.focus;
      if (holder?.locked && holder.course_id !== subjectId) {
        refuse(
          `A focused ${courseOf(holder.course_id)?.label ?? holder.course_id} session holds the desk. Finish it or use the escape hatch first.`,
        );
      }
      const open = [...world.sittings.values()].find(
        (each) => each.subjectId === subjectId && each.status === 'in_progress',
      );
      await pause(400);
      const sitting = open ?? openSitting(world, subjectId);
      const reply = lessonReply(world, sitting);
      changed(world, reply);
      return reply;
    },
    resume_classroom_session: ({ subjectId }) => {
      if (!courseOf(subjectId)) refuse(`unknown classroom subject: ${subjectId}`);
      const open = [...world.sittings.values()].find(
        (each) => each.subjectId === subjectId && each.status === 'in_progress',
      );
      return open ? lessonReply(world, open) : null;
    },
    open_past_lesson: ({ sessionId }) => {
      const known = world.sittings.get(sessionId);
      if (known) return lessonReply(world, known);
      if (!sessionId.startsWith('past-')) return null;
      const sitting = openSitting(world, world.switches.classId);
      world.sittings.delete(sitting.sessionId);
      sitting.sessionId = sessionId;
      sitting.answers.forEach(
        (right, index) =>
          (sitting.responses[String(index + 1)] = index === 0 ? (right + 1) % 4 : right),
      );
      sitting.status = 'completed';
      sitting.score = 0;
      world.sittings.set(sessionId, sitting);
      return lessonReply(world, sitting);
    },
    start_class_review: () => refuse('Reviews need the desktop app.'),
    save_class_lesson_work: () => refuse('Saved lesson work needs the desktop app.'),
    save_class_check_answer: ({ sessionId, roundId, expectedRevision, questionId, choice }) => {
      const sitting = sittingOf(world, sessionId);
      if (roundId !== `${sessionId}-check`)
        refuse('This knowledge check belongs to another lesson.');
      if (sitting.status !== 'in_progress') refuse('This knowledge check was already submitted.');
      if (expectedRevision !== sitting.revision)
        refuse('Your saved answers changed. Review them, then submit again.');
      if (!(String(questionId) in sitting.responses))
        refuse('That question is not part of this check.');
      sitting.responses[String(questionId)] = choice ?? null;
      sitting.revision += 1;
      const view = lessonReply(world, sitting).lesson.check;
      return view ?? refuse('This lesson has no knowledge check.');
    },
    submit_class_check: ({ sessionId, roundId, expectedRevision }) => {
      const sitting = submitCheck(world, sessionId, roundId, expectedRevision);
      const result = engineeringResult(sitting);
      sitting.score = result.score;
      return result;
    },
    submit_class_language_check: ({ sessionId, roundId, expectedRevision }) => {
      const sitting = submitCheck(world, sessionId, roundId, expectedRevision);
      const result = languageResult(world, sitting);
      sitting.score = result.score;
      return result;
    },
    submit_classroom_engineering_session: () =>
      refuse('Older classroom lessons need the desktop app.'),
    submit_language_session: () => refuse('Older language lessons need the desktop app.'),
    pause_class_lesson: ({ sessionId }) => {
      const sitting = sittingOf(world, sessionId);
      if (world.focus?.locked && world.focus.session_id === sitting.sessionId) {
        refuse('This focused session cannot be paused. Finish its check, or use the escape hatch.');
      }
      return null;
    },
    skip_class_lesson: ({ sessionId }) => {
      const sitting = sittingOf(world, sessionId);
      sitting.status = 'skipped';
      if (world.focus?.session_id === sessionId) world.focus = null;
      world.chats.clear();
      changed(world);
      return null;
    },
  } satisfies Area;
}

// The tutor's chat and the lesson's exercise, answered in the page.
import type { ChatTurn, ExerciseView } from '$lib/api/generated';
import type { Area } from './handlers';
import { referenceLesson } from './lessons';
import { pause, refuse } from './refuse';
import type { World } from './world';

interface Owner {
  courseId?: number | null;
  classroomSessionId?: number | null;
  studySessionId?: string | null;
}

const LONGEST_MESSAGE = 2000;

function ownerKey(owner: Owner, refusal: string): string {
  const keys = [
    owner.courseId != null && `course:${owner.courseId}`,
    owner.classroomSessionId != null && `classroom:${owner.classroomSessionId}`,
    owner.studySessionId != null && `study:${owner.studySessionId}`,
  ].filter((key) => key !== false);
  if (keys.length !== 1) refuse(refusal);
  return keys[0] as string;
}

function sectionsOf(markdown: string): string[] {
  return [...markdown.matchAll(/^## (.+)$/gm)].map((match) => match[1] ?? '').filter(Boolean);
}

/** A canned answer that points at a section of the lesson and offers three ways on. */
function tutorAnswer(world: World, message: string, turns: number): ChatTurn {
  const sitting = [...world.sittings.values()].at(-1);
  const lesson = referenceLesson(sitting?.subjectId ?? world.switches.classId);
  const sections = sectionsOf(lesson.markdown);
  const section = sections[turns % Math.max(1, sections.length)] ?? null;
  const quoted = message.length > 80 ? `${message.slice(0, 77)}…` : message;
  return {
    role: 'assistant',
    content:
      `You asked: “${quoted}”. In this preview the tutor does not think; the desk's tutor would answer from the lesson.` +
      (section
        ? ` Start with the section **${section}**, which covers the ground of your question.`
        : ''),
    section,
    follow_ups: [
      'Can you give a small example?',
      'Where does this go wrong in production?',
      'How would I check that I understood it?',
    ],
  };
}

function exerciseOf(world: World, owner: Owner): ExerciseView | null {
  const key = ownerKey(
    owner,
    'exercise owner must be exactly one of course, classroom session or study session',
  );
  const sitting = owner.studySessionId ? world.sittings.get(owner.studySessionId) : undefined;
  if (sitting?.kind === 'language') return null;
  const { exercise } = referenceLesson(sitting?.subjectId ?? world.switches.classId);
  const saved = world.exercises.get(key);
  return {
    course_id: owner.courseId ?? null,
    classroom_session_id: owner.classroomSessionId ?? null,
    study_session_id: owner.studySessionId ?? null,
    ...exercise,
    draft: saved?.draft ?? null,
    completed: saved?.completed ?? false,
    reflection: saved?.reflection ?? '',
  };
}

function savedExercise(world: World, owner: Owner) {
  if (
    owner.studySessionId != null ||
    (owner.courseId == null) === (owner.classroomSessionId == null)
  ) {
    refuse('exercise owner must be exactly one of course or classroom session');
  }
  const key = ownerKey(owner, 'exercise owner must be exactly one of course or classroom session');
  let saved = world.exercises.get(key);
  if (!saved) world.exercises.set(key, (saved = { draft: null, completed: false, reflection: '' }));
  return saved;
}

export function tutoringArea(world: World) {
  return {
    get_chat: (owner) => [
      ...(world.chats.get(
        ownerKey(
          owner,
          'chat owner must be exactly one of course, classroom session or study session',
        ),
      ) ?? []),
    ],
    send_chat_message: async ({ message, ...owner }) => {
      const key = ownerKey(
        owner,
        'chat owner must be exactly one of course, classroom session or study session',
      );
      const text = message.trim();
      if (!text) refuse('message cannot be empty');
      if ([...text].length > LONGEST_MESSAGE)
        refuse(`message is too long; keep it under ${LONGEST_MESSAGE} characters`);
      const turns = world.chats.get(key) ?? [];
      await pause(500);
      const next = [
        ...turns,
        { role: 'user', content: text, section: null, follow_ups: [] },
        tutorAnswer(world, text, turns.length / 2),
      ];
      world.chats.set(key, next);
      return next;
    },
    get_exercise: (owner) => exerciseOf(world, owner),
    save_exercise_draft: ({ draft, ...owner }) => {
      savedExercise(world, owner).draft = draft;
      return null;
    },
    save_exercise_completion: ({ completed, reflection, ...owner }) => {
      if (completed && !reflection.trim())
        refuse('add a short evidence/trade-off reflection before marking this complete');
      Object.assign(savedExercise(world, owner), { completed, reflection });
      return null;
    },
  } satisfies Area;
}

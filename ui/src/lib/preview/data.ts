// Lesson export and the learner's data: files offered to the browser, and sample summaries.
import type { ArchiveSummary, LessonDocument } from '$lib/api/generated';
import { instant, localDate } from './clock';
import type { Area } from './handlers';
import { referenceLesson } from './lessons';
import { refuse } from './refuse';
import { courseOf } from './seed';
import type { World } from './world';

const PROFILE_TAG = 'vellacord-desk.profile';

function summary(): ArchiveSummary {
  return {
    exported_at: instant(),
    app_version: '1.4.0',
    database_version: 42,
    tables: 38,
    rows: 1_284,
    classes: 3,
    lessons: 48,
    schedules: 2,
  };
}

/** Hands a file to the browser as a download. */
function offer(name: string, type: string, body: BlobPart) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([body], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
}

export function lessonDocument(world: World): LessonDocument {
  const lesson = referenceLesson(world.switches.classId);
  const course = courseOf(world.switches.classId);
  return {
    file_stem: lesson.slug,
    class_label: course?.label ?? world.switches.classId,
    title: lesson.title,
    topic: lesson.title,
    category: 'fundamentals',
    date: localDate(),
    status: 'completed',
    score: 0.8,
    tutor: 'Claude Code · opus',
    answer_key: true,
    research_note: null,
    review_notes: lesson.key_takeaways,
    level: 'standard',
    markdown: lesson.markdown,
    resources: lesson.resources,
    exercise: { ...lesson.exercise, draft: null, reflection: null, completed: false },
    questions: lesson.questions.map((question, index) => ({
      position: index + 1,
      prompt: question.prompt,
      section: question.section,
      objective: question.learning_objective,
      choices: question.choices ?? [],
      correct_answer: question.correct_answer,
      explanation: question.explanation,
      your_answer: question.correct_answer,
      result: 'correct',
    })),
    check_reflection: null,
    language: null,
  };
}

const csvField = (text: string) => `"${text.replaceAll('"', '""')}"`;

export function lessonCsv(document: LessonDocument): string {
  const rows = [['position', 'prompt', 'correct answer', 'explanation']].concat(
    document.questions.map((question) => [
      String(question.position),
      question.prompt,
      question.correct_answer ?? '',
      question.explanation ?? '',
    ]),
  );
  return '\uFEFF' + rows.map((row) => row.map(csvField).join(',')).join('\r\n') + '\r\n';
}

/** An archive's summary; one without the profile's tag is refused. */
function inspect(document: string): ArchiveSummary {
  let parsed: { format?: unknown } | null = null;
  try {
    parsed = JSON.parse(document) as { format?: unknown };
  } catch {
    // Not JSON at all: refused below like any other file.
  }
  if (parsed?.format !== PROFILE_TAG) refuse('this file is not a profile archive of the desk');
  return summary();
}

/** As the desk refuses a restore: while a lesson is open. */
export function restoreRefused(world: World): string | null {
  const open = [...world.sittings.values()].some((sitting) => sitting.status === 'in_progress');
  return open ? 'Finish, pause or skip the active session before importing a profile.' : null;
}

export function dataArea(world: World) {
  const folder = '~/Documents/Vellacord Reva';
  return {
    get_lesson_document: () => lessonDocument(world),
    export_lesson_csv: () => {
      const document = lessonDocument(world);
      const file = `${document.file_stem}.csv`;
      offer(file, 'text/csv', lessonCsv(document));
      return {
        path: `${folder}/lessons/${document.class_label}/${file}`,
        file_name: file,
        folder: `${folder}/lessons/${document.class_label}`,
        title: document.title,
        questions: document.questions.length,
        answer_key: true,
      };
    },
    // Sent as raw bytes: the bridge hands over the body in base64 and the request headers.
    save_lesson_pdf: (raw) => {
      const { body, headers } = raw as unknown as { body: string; headers: Record<string, string> };
      const document = lessonDocument(world);
      const file = `${document.file_stem}.pdf`;
      offer(
        file,
        'application/pdf',
        Uint8Array.from(atob(body), (char) => char.charCodeAt(0)),
      );
      const title = headers['x-lesson-source'] ? document.title : file;
      return {
        path: `${folder}/lessons/${document.class_label}/${file}`,
        file_name: file,
        folder: `${folder}/lessons/${document.class_label}`,
        title,
        questions: document.questions.length,
        answer_key: true,
      };
    },
    export_profile: () => {
      const stamp = new Date().toISOString().replace(/[-:]/g, '').replace('T', '-').slice(0, 15);
      return { path: `${folder}/vellacord-desk-${stamp}.json`, summary: summary() };
    },
    get_export_usage: () => ({ folder, files: 3, bytes: 2_411_724 }),
    inspect_archive: ({ document }) => ({
      summary: inspect(document),
      refused: null,
      programs: [],
      search: [],
      spending: [],
      escape_phrase: 'I have finished what I came here to learn today',
      enforcement_level: 'focused',
      paused_lessons: [],
    }),
    import_profile: ({ document }) => {
      const refused = restoreRefused(world);
      if (refused) refuse(refused);
      const inspected = inspect(document);
      return {
        rows: inspected.rows,
        backup_path: `${folder}/backups/before-import.sqlite`,
        summary: inspected,
        left_out: [],
      };
    },
    reveal_export: () => null,
  } satisfies Area;
}

// The desk's own teaching content, read from its seed folder when the preview is built.
import type {
  CourseDefinition,
  CurriculumBrief,
  Exercise,
  Phrase,
  DialogueLine,
} from '$lib/api/generated';

export interface SeedConcept {
  slug: string;
  title: string;
  category: string;
  tier: number;
  prereqs: string[];
  focus: string;
  curriculum: CurriculumBrief;
}

export interface SeedBankQuestion {
  id: string;
  criterion: string;
  competency: string;
  entry_point: string;
  label: string;
  prompt: string;
  choices: { id: string; text: string }[];
  answer: string;
  explanation: string;
  followup_for: string | null;
}

export interface SeedBank {
  course_id: string;
  version: string;
  estimated_minutes: number;
  scope_note: string;
  questions: SeedBankQuestion[];
}

export interface SeedLessonQuestion {
  kind: string;
  prompt: string;
  /** None for a question answered in the learner's own words. */
  choices: string[] | null;
  correct_answer: string;
  explanation: string;
  section: string;
  learning_objective: string;
}

export interface SeedLesson {
  slug: string;
  kind: string;
  title: string;
  markdown: string;
  resources: { title: string; url: string; type: string; why: string }[];
  key_takeaways: string[];
  exercise: Exercise;
  questions: SeedLessonQuestion[];
}

export interface SeedUnit {
  slug: string;
  title: string;
  scenario: string;
  can_do: string;
  strands: string[];
  grammar: string[];
  vocabulary: { term: string; meaning: string; example: string }[];
  phrases: Phrase[];
  dialogue: DialogueLine[];
  pronunciation: string[];
  pragmatics: string;
  culture: string;
  speaking_prompt: string;
  writing_prompt: string;
  checks: {
    prompt: string;
    choices: string[];
    correct_index: number;
    explanation: string;
    strand: string;
  }[];
}

export interface SeedLanguage {
  language: string;
  label: string;
  native_label: string;
  official_sources: { title: string; url: string }[];
  levels: { level: string; sessions_per_unit: number; units: SeedUnit[] }[];
}

const only = <T>(files: Record<string, unknown>): T[] => Object.values(files) as T[];

export const courses = only<CourseDefinition[]>(
  import.meta.glob('$seed/courses.json', { eager: true, import: 'default' }),
)[0] as CourseDefinition[];

export const concepts = only<SeedConcept[]>(
  import.meta.glob('$seed/concepts.json', { eager: true, import: 'default' }),
)[0] as SeedConcept[];

export const banks = (
  only<{ courses: SeedBank[] }>(
    import.meta.glob('$seed/placement-banks.json', { eager: true, import: 'default' }),
  )[0] as { courses: SeedBank[] }
).courses;

export const lessons = only<SeedLesson>(
  import.meta.glob('$seed/lessons/*.json', { eager: true, import: 'default' }),
);

export const languages = only<SeedLanguage>(
  import.meta.glob('$seed/languages/*.json', { eager: true, import: 'default' }),
);

/** Model lists of the command-line runners, each entry an id and its label. */
export const runnerModels = only<Record<string, [string, string][]>>(
  import.meta.glob('$seed/runner-models.json', { eager: true, import: 'default' }),
)[0] as Record<string, [string, string][]>;

/** The learner's own classes once published, after the built-in ones. */
export const published: CourseDefinition[] = [];

export function catalogue(): CourseDefinition[] {
  return [...courses, ...published];
}

export function courseOf(id: string): CourseDefinition | undefined {
  return catalogue().find((course) => course.id === id);
}

export function lessonOf(slug: string): SeedLesson | undefined {
  return lessons.find((lesson) => lesson.slug === slug);
}

export function languageOf(id: string): SeedLanguage | undefined {
  return languages.find((language) => language.language === id);
}

export function bankOf(courseId: string): SeedBank | undefined {
  return banks.find((bank) => bank.course_id === courseId);
}

export function conceptsOf(courseId: string): SeedConcept[] {
  return concepts.filter((concept) => concept.focus === courseId);
}

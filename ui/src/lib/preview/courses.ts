// The built-in courses as the preview teaches them: their frozen references and their topics.
import type { CourseDefinition, CourseReference, EntryPoint } from '$lib/api/generated';
import { bankOf, conceptsOf, courses } from './seed';

/** A short, stable fingerprint of a text (FNV-1a, 32 bits, in hexadecimal). */
export function fingerprint(text: string): string {
  let hash = 0x811c9dc5;
  for (let index = 0; index < text.length; index += 1) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

export function referenceOf(course: CourseDefinition): CourseReference {
  return {
    course_id: course.id,
    version: course.version,
    fingerprint: fingerprint(JSON.stringify(course)),
  };
}

export function isLanguage(courseId: string): boolean {
  return courses.find((course) => course.id === courseId)?.kind === 'language';
}

export interface Topic {
  id: string;
  label: string;
  stage: string;
}

/** The topics a course's paths are made of: its concepts, or a language's skills by level. */
export function topicsOf(courseId: string): Topic[] {
  const concepts = conceptsOf(courseId).filter(
    (concept) => concept.curriculum.phase !== 'elective',
  );
  if (concepts.length > 0) {
    return concepts.map((concept) => ({
      id: concept.slug,
      label: concept.title,
      stage: concept.curriculum.phase,
    }));
  }
  const seen = new Map<string, Topic>();
  for (const question of bankOf(courseId)?.questions ?? []) {
    if (!seen.has(question.competency)) {
      seen.set(question.competency, {
        id: question.competency,
        label: question.label,
        stage: question.entry_point,
      });
    }
  }
  return [...seen.values()];
}

export function topicLabel(courseId: string, id: string): string {
  return topicsOf(courseId).find((topic) => topic.id === id)?.label ?? id;
}

export function stageIndex(entryPoints: EntryPoint[], stage: string): number {
  const index = entryPoints.findIndex((entry) => entry.id === stage);
  return index < 0 ? entryPoints.length : index;
}

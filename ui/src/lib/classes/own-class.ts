import type { CourseDefinition } from '$lib/api/generated';

/** The learner's own classes are the ones whose id the desk gave them. */
export function isOwnClass(courseId: string): boolean {
  return courseId.startsWith('custom-');
}

/** The published version, while the catalogue knows the class. */
export function ownClassVersion(
  courseId: string,
  course: CourseDefinition | undefined,
): string | null {
  if (!isOwnClass(courseId) || !course?.version) return null;
  return course.version;
}

export function ownClassHeading(version: string | null): string {
  return version ? `YOUR OWN CLASS · VERSION ${version.replace(/^v/, '')}` : 'YOUR OWN CLASS';
}

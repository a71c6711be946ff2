import type { CourseDefinition } from '$lib/api/generated';

/** The courses that are best taken before this one. */
export function preparationText(
  course: CourseDefinition,
  catalogue: ReadonlyMap<string, CourseDefinition>,
): string {
  const labels = course.prerequisite_courses.map((id) => catalogue.get(id)?.label ?? id);
  return `${labels.join(', ')} or equivalent experience.`;
}

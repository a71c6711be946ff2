import type { LessonSection, MapStage } from '$lib/lesson';

/** Where the reader is, as the lesson map shows it. */
export interface Place {
  current: number;
  stage: MapStage | null;
}

/** The reader is in whatever began last above this line, measured from the layout's top. */
const READING_LINE_PX = 140;

export function placeIn(
  { layout, practice, check }: Partial<Record<'layout' | MapStage, HTMLElement>>,
  sections: readonly LessonSection[],
): Place {
  const line = (layout?.getBoundingClientRect().top ?? 0) + READING_LINE_PX;
  const reached = (start?: HTMLElement) => !!start && start.getBoundingClientRect().top <= line;

  const ahead = sections.findIndex(({ element }) => !reached(element));
  const current = Math.max((ahead < 0 ? sections.length : ahead) - 1, 0);
  if (reached(check)) return { current, stage: 'check' };
  return { current, stage: reached(practice) ? 'practice' : null };
}

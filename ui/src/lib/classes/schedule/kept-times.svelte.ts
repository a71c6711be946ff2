import { SvelteMap } from 'svelte/reactivity';
import type { Pattern } from './study-times';

/** What a study time's editor showed: the time it was open on, or none for a new one. */
export interface TypedStudyTime {
  slotId: number | null;
  pattern: Pattern;
}

/**
 * By class: a study time typed and not saved when its screen went. The editor that opens on the
 * class's study times next starts from it; only Save or Cancel lets it go.
 */
const kept = new SvelteMap<string, { label: string; typed: TypedStudyTime }>();

export function keepStudyTime(courseId: string, label: string, typed: TypedStudyTime): void {
  kept.set(courseId, { label, typed });
}

export function takeStudyTime(courseId: string): TypedStudyTime | undefined {
  const typed = kept.get(courseId)?.typed;
  kept.delete(courseId);
  return typed;
}

/**
 * The words of the mark of a study time kept while its screen is not open, or nothing. It stands
 * on the Classes button and holds the page while it does. Reactive.
 */
export function studyTimeKeptAway(): string {
  const [first] = kept.values();
  if (!first) return '';
  return kept.size > 1 ? 'study times not saved yet' : `${first.label} study time not saved yet`;
}

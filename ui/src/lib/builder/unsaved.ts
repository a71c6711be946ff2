import type { CourseBrief, CourseDraft } from '$lib/api/generated';
import { SvelteMap } from 'svelte/reactivity';

/** An edit that the desk could not save when the builder went, and what the desk said. */
export interface UnsavedEdit {
  draft: CourseDraft;
  error: string;
  /** The error line that told the learner of it. */
  told: string;
}

/** By class: the builder that opens the class next starts from the edit, not from the desk's copy. */
const waiting = new SvelteMap<string, UnsavedEdit>();

export function keepUnsaved(id: string, edit: UnsavedEdit): void {
  waiting.set(id, edit);
}

export function takeUnsaved(id: string): UnsavedEdit | undefined {
  const edit = waiting.get(id);
  waiting.delete(id);
  return edit;
}

/**
 * By class, or "new": a brief typed but not yet given to the desk when the builder went for another
 * screen. The builder that opens there next starts from it; only Close lets it go.
 */
const briefs = new SvelteMap<string, CourseBrief>();

export function keepBrief(id: string, brief: CourseBrief): void {
  briefs.set(id, brief);
}

export function takeBrief(id: string): CourseBrief | undefined {
  const brief = briefs.get(id);
  briefs.delete(id);
  return brief;
}

/**
 * What the builder keeps of the learner's while it is not open, in the words of its mark, or
 * nothing. The mark stands where every screen shows it, and holds the page while it does: a page
 * made anew would have none of it. Reactive.
 */
export function keptAway(): string {
  if (waiting.size > 0) return 'class edit not saved yet';
  return briefs.size > 0 ? 'class brief not given to the desk yet' : '';
}

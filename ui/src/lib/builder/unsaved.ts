import type { CourseBrief, CourseDraft } from '$lib/api/generated';

/** An edit that the desk could not save when the builder went, and what the desk said. */
export interface UnsavedEdit {
  draft: CourseDraft;
  error: string;
  /** The error line that told the learner of it. */
  told: string;
}

/** By class: the builder that opens the class next starts from the edit, not from the desk's copy. */
const waiting = new Map<string, UnsavedEdit>();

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
const briefs = new Map<string, CourseBrief>();

export function keepBrief(id: string, brief: CourseBrief): void {
  briefs.set(id, brief);
}

export function takeBrief(id: string): CourseBrief | undefined {
  const brief = briefs.get(id);
  briefs.delete(id);
  return brief;
}

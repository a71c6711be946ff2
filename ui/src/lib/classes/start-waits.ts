import { store } from '$lib/store';
import { BEING_PREPARED } from '$lib/store/sessions';

/** Why a start of a paused class waits, wherever its control stands. */
export const PAUSED = 'The class is paused: activate it to start a lesson.';

/** Says which other class's focused lesson holds the desk from this one; empty when none does. */
export function heldBy(subjectId: string): string {
  const holder = store.heldByOtherClass(subjectId);
  if (holder === null) return '';
  return `A focused ${store.program(holder)?.label ?? holder} session holds the desk.`;
}

interface Start {
  subjectId: string;
  /** Whether the class is paused where this start stands. */
  paused: boolean;
  /** Whether the start writes a lesson, so that it waits for one being prepared; a lesson that is
   * ready is resumed meanwhile. */
  opensLesson?: boolean;
}

/**
 * Why a start of a class waits now, for its control to say; empty when nothing holds it but a
 * press just made. Every control that starts a lesson asks here.
 */
export function startWaitsFor({ subjectId, paused, opensLesson = true }: Start): string {
  const held = heldBy(subjectId);
  if (held) return held;
  if (paused) return PAUSED;
  const preparing = opensLesson ? store.preparingClass : null;
  if (!preparing) return '';
  return preparing.subjectId === subjectId
    ? BEING_PREPARED
    : `A ${preparing.label} lesson is being prepared.`;
}

/** Why a start from the schedule, of a study time, an appointment or a block, waits: as above,
 * and also while the class is paused, which rings none of its times. */
export function scheduledStartWaitsFor(subjectId: string, enabled: boolean, open: boolean): string {
  return startWaitsFor({ subjectId, paused: !enabled && !open }) || (enabled ? '' : PAUSED);
}

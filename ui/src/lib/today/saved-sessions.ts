import type { ActiveClassroomSessionView } from '$lib/api/generated';
import type { LampTone } from '$lib/controls';
import { awaitsLesson, BEING_PREPARED } from '$lib/store/sessions';

/** How a saved lesson reads on Today. */
export interface SavedLesson {
  detail: string;
  lead: LampTone;
  /** What its button does; none while its lesson is being written, which no press hastens. */
  action: 'Resume' | 'Start' | 'Retry' | null;
  /** Said in place of the button's reason to wait, where it has none. */
  note: string;
}

/**
 * As the desk tells how the lesson's writing stands: only one that waits for the learner's start,
 * after a failure or a cut-off that no study time takes up, did not finish. `preparing` names the
 * class whose lesson a start from this page is writing, before the desk has told it.
 */
export function savedLesson(
  session: ActiveClassroomSessionView,
  preparing: string | undefined,
): SavedLesson {
  const { title, preparation, subject_id } = session;
  if (!awaitsLesson(session)) return { detail: title, lead: 'ok', action: 'Resume', note: '' };
  if (preparation === 'preparing' || preparing === subject_id) {
    return { detail: title, lead: 'pending', action: null, note: BEING_PREPARED };
  }
  if (preparation === 'queued') {
    const detail = `${title} · the desk prepares it shortly`;
    return { detail, lead: 'pending', action: 'Start', note: '' };
  }
  const detail = `${title} · preparation did not finish`;
  return { detail, lead: 'err', action: 'Retry', note: '' };
}

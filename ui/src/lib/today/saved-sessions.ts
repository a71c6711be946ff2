import type { ActiveClassroomSessionView } from '$lib/api/generated';
import type { LampTone } from '$lib/controls';
import { BEING_PREPARED, lessonStanding } from '$lib/store/sessions';

/** How a saved lesson reads on Today. */
export interface SavedLesson {
  detail: string;
  lead: LampTone;
  /** What its button does; none while its lesson is being written, which no press hastens. */
  action: 'Resume' | 'Start' | 'Retry' | null;
  /** Said in place of the button's reason to wait, where it has none. */
  note: string;
}

/** Only a lesson that waits for the learner's start says that its preparation did not finish. */
export function savedLesson(
  session: ActiveClassroomSessionView,
  preparing: string | undefined,
): SavedLesson {
  const { title } = session;
  switch (lessonStanding(session, preparing)) {
    case 'written':
      return { detail: title, lead: 'ok', action: 'Resume', note: '' };
    case 'preparing':
      return { detail: title, lead: 'pending', action: null, note: BEING_PREPARED };
    case 'queued':
      return {
        detail: `${title} · the desk prepares it shortly`,
        lead: 'pending',
        action: 'Start',
        note: '',
      };
    case 'stalled':
      return {
        detail: `${title} · preparation did not finish`,
        lead: 'err',
        action: 'Retry',
        note: '',
      };
  }
}

import { askConfirm } from '$lib/dialog';
import type { Action } from '$lib/state';
import { store } from '$lib/store';

/**
 * The learner's "Discard lesson": the tutor's work on it is lost, so the desk asks first, and
 * the question starts on keeping the lesson. Only the discard itself is the action's work: the
 * controls it holds say nothing of saving while the question is open.
 */
export async function discardLesson(
  subjectId: string,
  sessionId: string,
  action: Action,
): Promise<void> {
  const sure = await askConfirm(
    'Discard this lesson?',
    "The tutor's work on it so far is lost, and the class offers a new lesson.",
    { confirm: 'Discard lesson', cancel: 'Keep the lesson', danger: true },
  );
  if (sure) await action.run(() => store.discardLesson(subjectId, sessionId));
}

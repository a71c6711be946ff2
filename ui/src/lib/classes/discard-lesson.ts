import { askConfirm } from '$lib/dialog';
import { store } from '$lib/store';

/**
 * The learner's "Discard lesson": the tutor's work on it is lost, so the desk asks first, and
 * the question starts on keeping the lesson.
 */
export async function discardLesson(subjectId: string, sessionId: string): Promise<void> {
  const sure = await askConfirm(
    'Discard this lesson?',
    "The tutor's work on it so far is lost, and the class offers a new lesson.",
    { confirm: 'Discard lesson', cancel: 'Keep the lesson', danger: true },
  );
  if (sure) await store.discardLesson(subjectId, sessionId);
}

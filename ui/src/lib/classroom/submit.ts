import { call } from '$lib/api';
import type { LessonWork } from '$lib/lesson';

export function submitCheck(work: LessonWork, reflection: string) {
  const { sessionId, answers } = work;
  if (work.study) return call('submit_class_check', { sessionId, ...work.round(), reflection });
  return call('submit_classroom_engineering_session', {
    input: { session_id: Number(sessionId), answers, reflection },
  });
}

import type { OpenLesson } from './work.svelte';

/** The lesson that an exercise or a chat belongs to. Exactly one of the three is set. */
export interface LessonOwner {
  courseId: number | null;
  classroomSessionId: number | null;
  studySessionId: string | null;
}

export function ownerOf({
  session_id,
  runtime,
}: Pick<OpenLesson, 'session_id' | 'runtime'>): LessonOwner {
  return runtime === 'study'
    ? { courseId: null, classroomSessionId: null, studySessionId: session_id }
    : { courseId: null, classroomSessionId: Number(session_id), studySessionId: null };
}

export function ownerKey({ courseId, classroomSessionId, studySessionId }: LessonOwner): string {
  if (studySessionId !== null) return `study:${studySessionId}`;
  return classroomSessionId === null ? `course:${courseId}` : `classroom:${classroomSessionId}`;
}

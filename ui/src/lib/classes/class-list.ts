import type { AppStateView, ClassroomProgramView } from '$lib/api/generated';
import { awaitsLesson, lessonStanding } from '$lib/store/sessions';

export const CLASS_FILTERS = [
  { value: 'all', label: 'All classes' },
  { value: 'active', label: 'Active' },
  { value: 'paused', label: 'Paused' },
  { value: 'completed', label: 'Completed' },
] as const;

export type ClassFilter = (typeof CLASS_FILTERS)[number]['value'];

/** A class with all that the application state holds about it. */
export type ClassState = ReturnType<typeof classState>;

/** `preparing` names the class whose lesson a start from this page is writing. */
export function classState(program: ClassroomProgramView, state: AppStateView, preparing?: string) {
  const own = ({ subject_id }: { subject_id: string }) => subject_id === program.subject_id;
  const session = state.active_classroom_sessions.find(own);
  return {
    ...program,
    slots: state.classroom_slots.filter(own),
    appointments: state.appointments.filter(({ course_id }) => course_id === program.subject_id),
    session,
    /** Whether the open session has no lesson yet. */
    unprepared: session !== undefined && awaitsLesson(session),
    /** How the writing of its lesson stands. */
    standing: session ? lessonStanding(session, preparing) : 'written',
  };
}

export function matchesSearch(course: ClassState, summary: string, search: string): boolean {
  const { label, native_label, short_code } = course;
  const text = [label, native_label, short_code, summary].join(' ').toLowerCase();
  const terms = search.toLowerCase().split(/\s+/);
  return terms.every((term) => text.includes(term));
}

export function passesFilter(course: ClassState, filter: ClassFilter): boolean {
  const { enabled, completed, progress, accepted_path, slots, session } = course;
  const begun = Boolean(progress > 0 || accepted_path || slots.length > 0 || session);
  return {
    all: true,
    active: enabled && !completed,
    paused: !enabled && !completed && begun,
    completed,
  }[filter];
}

export const isOwed = ({ slots }: ClassState) => slots.some((slot) => slot.owed);

export function standing({ completed, enabled }: ClassState): string {
  if (completed) return 'Completed';
  return enabled ? 'Active' : 'Inactive';
}

export function rowStatus(course: ClassState): string {
  if (course.session) return 'In progress';
  return isOwed(course) ? 'Study time due' : standing(course);
}

import type { ConfigureClassroomInput, PathSummary } from '$lib/api/generated';
import { ROUTE_ORIGINS } from '$lib/enrolment/placement';
import { plural } from '$lib/format';
import type { ClassState } from './class-list';
import { dayMinutes } from './schedule/study-times';

const CLASS_TABS = ['overview', 'lessons', 'settings', 'entry', 'curriculum', 'schedule'] as const;

export type ClassTab = (typeof CLASS_TABS)[number];

export function classTab(name: string): ClassTab {
  return CLASS_TABS.find((tab) => tab === name) ?? 'overview';
}

/** The tab in which the learner has something to do before the class can be activated. */
export function missingStep({ enabled, accepted_path, slots }: ClassState) {
  if (enabled) return null;
  if (!accepted_path) return { tab: 'entry', caption: 'Set starting point' } as const;
  if (slots.some((slot) => slot.enabled)) return null;
  return { tab: 'schedule', caption: 'Set study times' } as const;
}

/** A lesson that the desk writes, or is to write at its next look, is not retried. */
export function startCaption({ standing, session, completed }: ClassState): string {
  if (standing === 'stalled') return 'Retry preparation';
  if (standing === 'preparing') return 'Preparing…';
  if (standing === 'queued') return 'Start lesson';
  if (session) return 'Resume';
  return completed ? 'Revisit' : 'Learn now';
}

/** The class's settings as they stand. */
export function configurationOf(course: ClassState): ConfigureClassroomInput {
  const { subject_id, enabled, agent, model, custom_agent_bin, session_minutes } = course;
  const { start_level, target_level, weekly_minutes } = course.language_progress ?? {};
  return {
    subject_id,
    enabled,
    agent,
    model,
    custom_agent_bin,
    session_minutes,
    start_level: start_level ?? null,
    target_level: target_level ?? null,
    weekly_minutes: weekly_minutes ?? null,
  };
}

/** The minutes of every session in the class's week. */
export function weekOfSessions({ slots, session_minutes }: ClassState): number[] {
  return slots
    .filter((slot) => slot.enabled)
    .flatMap((slot) => slot.weekdays.map((day) => dayMinutes(slot, day, session_minutes)));
}

export function sessionLength(course: ClassState): { value: string; note: string } {
  const lengths = weekOfSessions(course);
  if (lengths.length === 0) {
    return { value: `${course.session_minutes}`, note: 'until a study time is set' };
  }
  const tutor = `${course.agent} / ${course.model}`;
  const [shortest, longest] = [Math.min(...lengths), Math.max(...lengths)];
  return shortest === longest
    ? { value: `${shortest}`, note: `from your study times · ${tutor}` }
    : { value: `${shortest}–${longest}`, note: `varies by day · ${tutor}` };
}

export function startingPointText(path: PathSummary | null): string {
  if (!path) {
    return 'Required before the class activates. Start from scratch, pick a stage, or take a short check to find your level; the first lessons are written for whichever you choose.';
  }
  const earlier = plural(path.set_aside, 'earlier topic is', 'earlier topics are');
  const refreshers = plural(
    path.refreshers,
    'prerequisite refresher comes',
    'prerequisite refreshers come',
  );
  return `${earlier} set aside and ${refreshers} first. Revision ${path.revision}, from ${ROUTE_ORIGINS[path.route]}.`;
}

/** What the overview ends with; nothing for an active class between lessons. */
export function closingNotice({ session, standing, enabled, accepted_path }: ClassState): string {
  if (session) {
    if (standing === 'stalled') {
      return `Lesson preparation did not finish: ${session.title}. Retry it or discard it from the class header; nothing was graded.`;
    }
    if (standing === 'preparing') return `Its lesson is being prepared: ${session.title}.`;
    if (standing === 'queued') {
      return `The desk prepares this lesson shortly: ${session.title}. Start it now or discard it from the class header.`;
    }
    return `Saved session: ${session.title}. Resume from the class header.`;
  }
  if (enabled) return '';
  return accepted_path
    ? 'Add a study time, then activate this class when you’re ready.'
    : 'Choose your starting point first: start from scratch, find your level, or pick a stage. The first lessons are written for that choice. Then add a study time and activate the class.';
}

import type { ActiveClassroomSessionView, ProgressEntry } from '$lib/api/generated';
import type { BadgeTone } from '$lib/controls';
import { dateFormat, studyDate } from '$lib/format';

export type Result = ProgressEntry['status'];

export const RESULT_TONES: Record<Result, BadgeTone> = {
  completed: 'teal',
  in_progress: 'amber',
  skipped: 'muted',
};

/** Ids are unique only within the store that a lesson comes from. */
export const entryKey = ({ source, owner_id }: ProgressEntry) => `${source}:${owner_id}`;

/** The class's open lesson that a listed lesson still is, if any. */
export function openSessionOf(
  entry: ProgressEntry,
  open: readonly ActiveClassroomSessionView[],
): ActiveClassroomSessionView | undefined {
  if (entry.source !== 'study' || entry.status !== 'in_progress') return undefined;
  return open.find(({ session_id }) => session_id === entry.owner_id);
}

/**
 * What a listed lesson offers: to be read again, or, while it is still open, to be resumed in its
 * class. An open lesson cannot be read as a past one, so one that is not its class's open lesson
 * offers nothing.
 */
export function entryAction(
  entry: ProgressEntry,
  open: readonly ActiveClassroomSessionView[],
): 'read' | 'resume' | null {
  if (entry.source === 'study' && entry.status === 'in_progress') {
    return openSessionOf(entry, open) ? 'resume' : null;
  }
  return entry.can_read ? 'read' : null;
}

/** A damaged record may have lost its lesson's title, whether listed or opened. */
export const entryTitle = ({ title }: Pick<ProgressEntry, 'title'>) => title ?? 'Untitled lesson';

/**
 * Day and short month, with what `more` adds. An old record's date may be any text, and a damaged
 * one may have none.
 */
export function writeDate(date: string | null, more: Intl.DateTimeFormatOptions = {}): string {
  if (date === null) return '—';
  const day = studyDate(date);
  if (Number.isNaN(day.getTime())) return date;
  return dateFormat({ day: 'numeric', month: 'short', ...more }).format(day);
}

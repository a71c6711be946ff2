import type { ProgressEntry } from '$lib/api/generated';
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

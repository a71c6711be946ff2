import type { ArchiveSummary } from '$lib/api/generated';
import { dateFormat, formatCount, plural } from '$lib/format';

/** The local medium date and short time, or the text unchanged when it is no time. */
export function mediumDateTime(instant: string): string {
  const moment = new Date(instant);
  if (Number.isNaN(moment.getTime())) return instant;
  return dateFormat({ dateStyle: 'medium', timeStyle: 'short' }).format(moment);
}

/** "1 class, 3 lessons, 2 study times; 1,204 rows in 40 tables, written by 0.3.0 on …." */
export function summarySentence(summary: ArchiveSummary): string {
  return (
    `${plural(summary.classes, 'class', 'classes')}, ${plural(summary.lessons, 'lesson')}, ` +
    `${plural(summary.schedules, 'study time')}; ${formatCount(summary.rows)} rows in ` +
    `${summary.tables} tables, written by ${summary.app_version} on ` +
    `${mediumDateTime(summary.exported_at)}.`
  );
}

/**
 * What an import kept of this desk's own, since each steers the desk and its group was not
 * ticked; null when it kept nothing.
 */
export function leftOutSentence(leftOut: string[]): string | null {
  if (leftOut.length === 0) return null;
  const last = leftOut.length - 1;
  const named =
    last === 0 ? leftOut[0] : `${leftOut.slice(0, last).join(', ')} and ${leftOut[last]}`;
  return (
    `Left out: ${named}. Each steers the desk, so this desk kept its own; ` +
    'set them again in Settings if this machine needs them.'
  );
}

/** What the import's own checks found, said before the learner chooses anything. */
export function refusedSentence(refused: string): string {
  return `This archive would be refused, and nothing on this desk would change: ${refused}`;
}

/** Bytes as megabytes with one decimal. */
export function megabytes(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

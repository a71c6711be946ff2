import { dateFormat, formatTokens, isKnown, twoDigits, UNKNOWN, type Figure } from '$lib/format';

/** Always with cents, as on a bill; elsewhere a whole amount drops them. */
export function money(dollars: Figure): string {
  if (!isKnown(dollars)) return UNKNOWN;
  if (dollars > 0 && dollars < 0.01) return '<$0.01';
  return `$${dollars.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
}

export function tokens(count: Figure): string {
  return isKnown(count) ? formatTokens(count) : '-';
}

export function duration(ms: Figure): string {
  if (!isKnown(ms)) return '-';
  if (ms < 10_000) return `${(ms / 1000).toFixed(1)}s`;
  const seconds = Math.round(ms / 1000);
  const minutes = Math.floor(seconds / 60);
  if (minutes >= 60) return `${Math.floor(minutes / 60)}h ${twoDigits(minutes % 60)}m`;
  return minutes > 0 ? `${minutes}m ${twoDigits(seconds % 60)}s` : `${seconds}s`;
}

/** The time, after the date when that is not today's. */
export function clockTime(instant: string | number, now: number): string {
  const date = new Date(instant);
  if (Number.isNaN(date.getTime())) return String(instant);
  const time = dateFormat({ hour: '2-digit', minute: '2-digit' }).format(date);
  if (date.toDateString() === new Date(now).toDateString()) return time;
  return `${dateFormat({ day: 'numeric', month: 'short' }).format(date)}, ${time}`;
}

export function relativeTime(then: number, now: number): string {
  const minutes = Math.floor((now - then) / 60_000);
  if (minutes < 1) return 'just now';
  return minutes < 60 ? `${minutes} min ago` : `at ${clockTime(then, now)}`;
}

/** Takes "YYYY-MM". */
export function monthName(month: string): string {
  const date = new Date(`${month}-01T00:00:00Z`);
  if (Number.isNaN(date.getTime())) return month;
  return dateFormat({ month: 'long', year: 'numeric', timeZone: 'UTC' }).format(date);
}

/** A figure as replies carry it: it may be missing. */
export type Figure = number | null | undefined;

export const UNKNOWN = 'unknown';

export function isKnown(value: Figure): value is number {
  return Number.isFinite(value);
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high);
}

export function twoDigits(value: number): string {
  return String(value).padStart(2, '0');
}

/** One decimal, and none when it would be ".0". */
export function oneDecimal(value: number): string {
  return value.toFixed(1).replace(/\.0$/, '');
}

/** "1 lesson", "2 lessons". */
export function plural(count: number, one: string, many = `${one}s`): string {
  return `${count} ${count === 1 ? one : many}`;
}

function grouped(value: number, minimumFractionDigits: number, maximumFractionDigits: number) {
  // A small negative amount rounds to -0, which would be printed with its sign.
  return (value || 0).toLocaleString('en-US', { minimumFractionDigits, maximumFractionDigits });
}

const toCents = (dollars: number) => Math.round(dollars * 100) / 100;

export function formatUsd(dollars: Figure): string {
  if (!isKnown(dollars)) return UNKNOWN;
  if (dollars > 0 && dollars < 0.005) return '<$0.01';
  const rounded = toCents(dollars);
  return `$${grouped(rounded, Number.isInteger(rounded) ? 0 : 2, 2)}`;
}

export function formatUsdRange(range: readonly Figure[] | null | undefined): string {
  const [a, b] = range ?? [];
  if (!isKnown(a) || !isKnown(b)) return UNKNOWN;
  const round = Math.max(a, b) >= 10 ? Math.round : toCents;
  const print = (dollars: number) => grouped(round(Math.max(dollars, 0)), 0, 2);
  const low = print(Math.min(a, b));
  const high = print(Math.max(a, b));
  return low === high ? `$${low}` : `$${low}-${high}`;
}

export function formatCount(count: Figure): string {
  return isKnown(count) ? grouped(Math.round(count), 0, 0) : UNKNOWN;
}

export function formatTokens(count: Figure): string {
  if (!isKnown(count)) return UNKNOWN;
  if (count < 1000) return String(Math.round(count));
  if (count < 100_000) return `${oneDecimal(count / 1000)}k`;
  const thousands = Math.round(count / 1000);
  return thousands < 1000 ? `${thousands}k` : `${oneDecimal(count / 1_000_000)}M`;
}

/** Takes a percentage (42.4), not a fraction. */
export function formatPercent(percent: Figure): string {
  if (!isKnown(percent)) return UNKNOWN;
  if (percent > 0 && percent < 0.1) return 'under 0.1%';
  return percent > 0 && percent < 1 ? `${oneDecimal(percent)}%` : `${Math.round(percent)}%`;
}

/** A fraction of one, such as a score, as a whole percentage. */
export function formatShare(share: Figure): string {
  return isKnown(share) ? `${Math.round(share * 100)}%` : '—';
}

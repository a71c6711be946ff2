// Sizes of downloads and folders as the video tools panel words them, in decimal units.
import { oneDecimal } from '$lib/format';

export type Rounding = 'up' | 'down';

const MB = 1_000_000;
const GB = 1_000_000_000;

const rounded = (value: number, way: Rounding) =>
  way === 'up' ? Math.ceil(value) : Math.floor(value);

/** "under 1 MB", "53 MB", "1.4 GB"; "unknown" for what is not a size. */
export function formatSize(bytes: number | null | undefined, way: Rounding = 'up'): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes) || bytes < 0) {
    return 'unknown';
  }
  if (bytes === 0) return '0 MB';
  if (bytes < MB) return way === 'up' ? 'under 1 MB' : '0 MB';
  const megabytes = rounded(bytes / MB, way);
  if (megabytes < 1000) return `${megabytes} MB`;
  return `${oneDecimal(rounded(bytes / (GB / 10), way) / 10)} GB`;
}

/** Bytes fetched so far against the whole: "26 of 53 MB", "0.7 of 1.5 GB", "12 MB so far". */
export function progressText(done: number, total: number | null | undefined): string {
  if (!total) return `${formatSize(done, 'down')} so far`;
  if (total >= GB) {
    const whole = Math.ceil(total / (GB / 10)) / 10;
    const part = done >= total ? whole : Math.min(whole, Math.round(done / (GB / 10)) / 10);
    return `${oneDecimal(part)} of ${oneDecimal(whole)} GB`;
  }
  const whole = Math.ceil(total / MB);
  const part = done >= total ? whole : Math.min(whole, Math.round(done / MB));
  return `${part} of ${whole} MB`;
}

const USER_FOLDER = /^(\/Users\/[^/]+|\/home\/[^/]+|[A-Za-z]:[\\/]Users[\\/][^\\/]+)(?=[\\/]|$)/;

/** A folder path that fits in `limit` characters: the user's folder as "~", the middle as "…". */
export function shortPath(path: string, limit = 58): string {
  const home = path.replace(USER_FOLDER, '~');
  if (home.length <= limit) return home;
  const separator = home.includes('/') || !home.includes('\\') ? '/' : '\\';
  const parts = home.split(separator);
  const absolute = parts[0] === '';
  const head = absolute ? `${separator}${parts[1] ?? ''}` : (parts[0] ?? '');
  const rest = parts.slice(absolute ? 2 : 1);
  let tail = rest.slice(-1);
  for (const segment of rest.slice(0, -1).reverse()) {
    const longer = [segment, ...tail];
    if ([head, '…', ...longer].join(separator).length > limit) break;
    tail = longer;
  }
  return [head, '…', ...tail].join(separator);
}

/** "a", "a and b", "a, b and c". */
export function listOfNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? '';
  return `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;
}

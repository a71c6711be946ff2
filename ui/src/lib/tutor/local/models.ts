import { containsText } from '../runners';
import { SHELF, type ShelfModel } from './shelf';

/** What the system and the desk need for themselves. */
const RESERVED_GB = 2;

const canonical = (name: string) =>
  name
    .trim()
    .toLowerCase()
    .replace(/:latest$/, '');

export function sameModel(a: string, b: string): boolean {
  return canonical(a) === canonical(b);
}

export function isLocalChatModel(name: string): boolean {
  if (/[:-]cloud$/.test(name)) return false;
  return !SHELF.some(
    ({ id, capabilities }) => capabilities.includes('embedding') && sameModel(id, name),
  );
}

/** The shelf's matches for a search. Unknown memory rules nothing out. */
export function searchShelf(query: string, memoryGb: number | null): ShelfModel[] {
  return SHELF.filter(
    ({ id, label, capabilities, ramGb }) =>
      (!memoryGb || ramGb <= memoryGb - RESERVED_GB) &&
      containsText([label, id, ...capabilities].join(' '), query),
  );
}

export function formatSize(bytes: number): string {
  if (!(bytes > 0)) return '—';
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let size = bytes;
  let unit = 0;
  for (; size >= 1024 && unit < units.length - 1; unit++) size /= 1024;
  return `${size.toFixed(size >= 10 || unit === 0 ? 0 : 1)} ${units[unit]}`;
}

/** Where a key moves from `index` in a vertical list that wraps, or null for any other key. */
export function rowAfterKey(key: string, index: number, count: number): number | null {
  if (key === 'ArrowDown') return (index + 1) % count;
  if (key === 'ArrowUp') return (index + count - 1) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/** Focuses the sibling that the key moves to from the row at `index`, and gives its index. */
export function focusRowAfterKey(event: KeyboardEvent, index: number, key = event.key) {
  const rows = (event.currentTarget as HTMLElement).parentElement?.children ?? [];
  const target = rowAfterKey(key, index, rows.length);
  return target === null ? null : focusRow(event, target);
}

/** Focuses the sibling of the event's row at `target`, and gives its index. */
export function focusRow(event: KeyboardEvent, target: number): number {
  event.preventDefault();
  const rows = (event.currentTarget as HTMLElement).parentElement?.children ?? [];
  (rows[target] as HTMLElement | undefined)?.focus();
  return target;
}

const ALONG: Record<string, string> = {
  ArrowRight: 'ArrowDown',
  ArrowLeft: 'ArrowUp',
  Home: 'Home',
  End: 'End',
};

/** As `focusRowAfterKey`, for a row that runs sideways: a toolbar of one tab stop. */
export function focusAlongAfterKey(event: KeyboardEvent, index: number) {
  const key = ALONG[event.key];
  return key === undefined ? null : focusRowAfterKey(event, index, key);
}

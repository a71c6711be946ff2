import type { Icon, LampTone } from './types';

export interface Tab<Id extends string = string> {
  id: Id;
  label: string;
  icon?: Icon;
  hint?: string;
  /** Shown when above zero. */
  count?: number;
  /** A dot after the label; in the accent colour unless it has a tone. */
  dot?: { label: string; tone?: LampTone } | null;
}

export const tabId = (name: string, id: string) => `${name}-tab-${id}`;
export const panelId = (name: string, id: string) => `${name}-panel-${id}`;

/** Where a key moves from the tab at `index`, or null for a key that the tabs leave alone. */
export function tabAfterKey(
  key: string,
  index: number,
  count: number,
  homeAndEnd: boolean,
): number | null {
  if (key === 'ArrowRight') return (index + 1) % count;
  if (key === 'ArrowLeft') return (index + count - 1) % count;
  if (homeAndEnd && key === 'Home') return 0;
  if (homeAndEnd && key === 'End') return count - 1;
  return null;
}

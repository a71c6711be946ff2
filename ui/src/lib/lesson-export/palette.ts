/** The colours of print. */
export const INK = '#1d1b1e';
export const MUTED = '#5f5e5a';
export const FAINT = '#9a978f';
export const RULE = '#d9d6cc';
export const PANEL = '#f4f2ec';
export const ACCENT = '#b86c0c';
export const GOOD = '#0c6b52';
export const BAD = '#a12b2b';
export const VIOLET = '#4b41a6';
/** Behind marked text, as a highlighter leaves it. */
export const MARKED = '#fbe7a1';

export const CALLOUT_COLOURS = {
  key: ACCENT,
  warn: BAD,
  try: GOOD,
  example: VIOLET,
  decision: INK,
  evidence: MUTED,
} as const;

/** A4, in points. */
export const PAGE_MARGINS: [number, number, number, number] = [54, 64, 54, 64];
export const CONTENT_WIDTH = 595.28 - 54 * 2;

/**
 * Where a toast may stand on the screen below the desk's bar: a corner of it. What lies beneath,
 * the break-glass hatch among it, decides which.
 */
export type ToastPlace = 'foot-left' | 'foot-right' | 'head-left' | 'head-right';

export const TOAST_PLACES: readonly ToastPlace[] = [
  'foot-left',
  'foot-right',
  'head-left',
  'head-right',
];

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const MARGIN = 16;

/** Where a toast of this size would lie in each place. */
export function boxAt(place: ToastPlace, size: { width: number; height: number }, view: Box): Box {
  const left = place.endsWith('left') ? MARGIN : view.width - MARGIN - size.width;
  const top = place.startsWith('foot') ? view.height - MARGIN - size.height : MARGIN;
  return { left: view.left + Math.max(MARGIN, left), top: view.top + top, ...size };
}

function overlap(a: Box, b: Box): number {
  const width = Math.min(a.left + a.width, b.left + b.width) - Math.max(a.left, b.left);
  const height = Math.min(a.top + a.height, b.top + b.height) - Math.max(a.top, b.top);
  return width > 0 && height > 0 ? width * height : 0;
}

/**
 * The first place where the toast covers none of what the learner may press next or read, else
 * the one where it covers the fewest of them, and of those the least.
 */
export function placeToast(
  size: { width: number; height: number },
  view: Box,
  beneath: readonly Box[],
): ToastPlace {
  let best: { place: ToastPlace; covered: number; area: number } | null = null;
  for (const place of TOAST_PLACES) {
    const box = boxAt(place, size, view);
    const areas = beneath.map((part) => overlap(box, part)).filter((area) => area > 0);
    const covered = areas.length;
    const area = areas.reduce((sum, each) => sum + each, 0);
    if (covered === 0) return place;
    if (!best || covered < best.covered || (covered === best.covered && area < best.area)) {
      best = { place, covered, area };
    }
  }
  return best!.place;
}

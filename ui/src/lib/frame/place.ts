import type { Destination, Screen } from '$lib/store/types';

const DESTINATIONS: readonly Destination[] = ['today', 'classes', 'progress', 'logs', 'settings'];

/**
 * Where the main window stands, as its address names it after "#": one of the desk's own screens,
 * or nothing while something is open there that a page made anew would lose (a lesson, a video,
 * the class builder, the first setup, or whatever the page `held`: a mark of a change not saved
 * or applied, an open form, a restore on its way). The desk lets a hidden page go only while it
 * names one. Null while the page is loading, which leaves the address it was opened at.
 */
export function placeOf(
  screen: Screen,
  destination: Destination,
  builder: string | null,
  held: boolean,
): string | null {
  if (screen === 'loading') return null;
  if (held || (screen !== 'idle' && screen !== 'dashboard')) return '';
  return destination === 'classes' && builder !== null ? '' : destination;
}

/** The screen that a page made anew at `hash` opens on. */
export function destinationIn(hash: string): Destination | null {
  const named = hash.replace(/^#/, '');
  return DESTINATIONS.find((destination) => destination === named) ?? null;
}

import { clamp } from '$lib/format';
import { localPreferences } from '$lib/state';

const KEY = 'kvt-font-size';
const USUAL = 15;
export const SMALLEST = 13;
export const LARGEST = 21;

/** The size of a lesson's text in pixels, kept across lessons and restarts. */
export class ReadingSize {
  pixels = $state(Number(localPreferences.get(KEY)) || USUAL);

  change(step: 1 | -1): void {
    this.pixels = clamp(this.pixels + step, SMALLEST, LARGEST);
    localPreferences.set(KEY, String(this.pixels));
  }
}

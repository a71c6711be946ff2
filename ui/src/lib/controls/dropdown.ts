import { clamp } from '$lib/format';

export interface Option<Value = string> {
  value: Value;
  label: string;
  description?: string;
  disabled?: boolean;
}

type Options = readonly Option<unknown>[];

export const NONE = -1;

/** The next enabled option after `from` in a direction, or `from` at the end of the list. */
export function step(options: Options, from: number, direction: 1 | -1): number {
  for (let index = from + direction; options[index]; index += direction) {
    if (!options[index]?.disabled) return index;
  }
  return from;
}

export const firstEnabled = (options: Options) => step(options, NONE, 1);
export const lastEnabled = (options: Options) => step(options, options.length, -1);

export function openingHighlight(options: Options, value: unknown): number {
  const chosen = options.findIndex((option) => option.value === value && !option.disabled);
  return chosen === NONE ? firstEnabled(options) : chosen;
}

const TYPING_PAUSE_MS = 700;

/** Finds options by their first letters. One letter, pressed again and again, cycles. */
export class TypeAhead {
  #typed = '';
  #typedAt = 0;

  find(options: Options, highlighted: number, key: string, now: number): number {
    if (now - this.#typedAt > TYPING_PAUSE_MS) this.clear();
    const letter = key.toLocaleLowerCase();
    this.#typed += letter;
    this.#typedAt = now;

    const cycling = [...this.#typed].every((each) => each === letter);
    const prefix = cycling ? letter : this.#typed;
    const start = Math.max(cycling ? highlighted + 1 : highlighted, 0);
    for (let offset = 0; offset < options.length; offset++) {
      const index = (start + offset) % options.length;
      const option = options[index];
      if (!option?.disabled && option?.label.toLocaleLowerCase().startsWith(prefix)) return index;
    }
    return NONE;
  }

  clear(): void {
    this.#typed = '';
  }
}

export interface Placement {
  left: number;
  top: number;
  width: number;
  maxHeight: number;
}

const MARGIN = 10;
const GAP = 6;
const LOWEST = 40;
const TALLEST = 320;
const NARROWEST = 220;

/** Where the list floats, or null when its button has left the window. */
export function placeList(
  button: { left: number; top: number; bottom: number; width: number },
  listHeight: number,
  view: { width: number; height: number },
  narrowest = NARROWEST,
): Placement | null {
  if (button.bottom < 0 || button.top > view.height) return null;
  const below = view.height - button.bottom - GAP - MARGIN;
  const above = button.top - GAP - MARGIN;
  const needed = Math.min(listHeight, TALLEST);
  const upward = below < needed && above > below;
  const maxHeight = clamp(upward ? above : below, LOWEST, TALLEST);
  const width = clamp(button.width, narrowest, view.width - 2 * MARGIN);
  return {
    left: clamp(button.left, MARGIN, view.width - width - MARGIN),
    top: upward
      ? Math.max(button.top - GAP - Math.min(needed, maxHeight), MARGIN)
      : button.bottom + GAP,
    width,
    maxHeight,
  };
}

import { clamp } from '$lib/format';

export interface Page<Item> {
  items: Item[];
  /** From 0. */
  index: number;
  /** How many pages there are: at least one. */
  count: number;
  /** The positions, from 1, of the page's first and last item among `total`. */
  first: number;
  last: number;
  total: number;
}

/** The wanted page of a list, or the nearest one that exists. */
export function pageOf<Item>(all: readonly Item[], wanted: number, size: number): Page<Item> {
  const count = Math.max(1, Math.ceil(all.length / size));
  const index = clamp(wanted, 0, count - 1);
  const start = index * size;
  const items = all.slice(start, start + size);
  return { items, index, count, first: start + 1, last: start + items.length, total: all.length };
}

import { untrack } from 'svelte';
import { prefersReducedMotion } from 'svelte/motion';

export function scrollBehavior(): ScrollBehavior {
  return prefersReducedMotion.current ? 'auto' : 'smooth';
}

/** An attachment for the outcome of an action, which may appear below the window's edge. */
export function reveal(element: Element): void {
  element.scrollIntoView({ behavior: untrack(scrollBehavior), block: 'nearest' });
}

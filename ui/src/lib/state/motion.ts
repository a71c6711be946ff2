import { prefersReducedMotion } from 'svelte/motion';

export function scrollBehavior(): ScrollBehavior {
  return prefersReducedMotion.current ? 'auto' : 'smooth';
}

import { untrack } from 'svelte';

/** How many restores have replaced the profile since the page began. */
const restores = $state({ landed: 0 });

/** Called once a restore has landed and the desk's state has been read again. */
export function profileRestored(): void {
  restores.landed++;
}

/**
 * Runs `read` after every restore, for as long as the component that calls this lives, so that
 * what it holds of the profile is the profile the desk now has.
 */
export function afterRestore(read: () => unknown): void {
  const before = untrack(() => restores.landed);
  $effect(() => {
    if (restores.landed === before) return;
    untrack(() => void read());
  });
}

/** Runs `read` once the component is in the page, and again after every restore. */
export function readsProfile(read: () => unknown): void {
  $effect(() => {
    void restores.landed;
    untrack(() => void read());
  });
}

import { onMount } from 'svelte';
import { SvelteSet } from 'svelte/reactivity';

/** Each says whether something of the learner's on this page would be lost if the page went. */
const readers = new SvelteSet<() => boolean>();

/**
 * The desk lets a page go once its window has stayed hidden a while, and makes it anew when shown:
 * it keeps the page while `unsaved` reads true. Returns the function that stops it.
 */
export function holdPage(unsaved: () => boolean): () => void {
  readers.add(unsaved);
  return () => readers.delete(unsaved);
}

/**
 * For a component that shows what a page made anew would not have (an unsaved mark, an open form,
 * work whose answer only it would show): the page is kept while it is there and `unsaved` reads
 * true.
 */
export function holdPageWhileOpen(unsaved: () => boolean = () => true): void {
  onMount(() => holdPage(unsaved));
}

/** Whether a page made anew would lose something of the learner's. Reactive. */
export function pageHeld(): boolean {
  return [...readers].some((unsaved) => unsaved());
}

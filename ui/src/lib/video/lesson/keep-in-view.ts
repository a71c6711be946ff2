import { tick } from 'svelte';
import { scrollBehavior } from '$lib/state';

const MARGIN_PX = 16;

/** Once laid out, scrolls the layout so the element's top sits just below its own, if it is not wholly in view. */
export async function bringIntoView(
  element: HTMLElement | null | undefined,
  layout: HTMLElement | null | undefined,
): Promise<void> {
  await tick();
  await new Promise((settle) => requestAnimationFrame(settle));
  if (!element || !layout) return;
  const box = element.getBoundingClientRect();
  const view = layout.getBoundingClientRect();
  if (box.top >= view.top && box.bottom <= view.bottom) return;
  layout.scrollTo({
    top: layout.scrollTop + box.top - view.top - MARGIN_PX,
    behavior: scrollBehavior(),
  });
}

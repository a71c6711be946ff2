import type { Attachment } from 'svelte/attachments';
import { placeList } from './dropdown';

/**
 * Lifts a list out of every card that could clip it, and keeps it beside its button, as wide
 * as the button and at least `narrowest` pixels.
 */
export function floatBeside(
  button: HTMLElement,
  close: () => void,
  narrowest?: number,
): Attachment<HTMLElement> {
  return (list) => {
    function place() {
      const fullHeight = list.scrollHeight + list.offsetHeight - list.clientHeight;
      const view = { width: innerWidth, height: innerHeight };
      const placement = placeList(button.getBoundingClientRect(), fullHeight, view, narrowest);
      if (!placement) return close();
      const { left, top, width, maxHeight } = placement;
      Object.assign(list.style, {
        left: `${left}px`,
        top: `${top}px`,
        width: `${width}px`,
        maxHeight: `${maxHeight}px`,
      });
    }
    const isInList = (event: Event) => event.composedPath().includes(list);
    const placeAfterScroll = (event: Event) => isInList(event) || place();
    const closeFromOutside = (event: Event) =>
      isInList(event) || event.composedPath().includes(button) || close();

    (document.getElementById('app-root') ?? document.body).append(list);
    // The first placing fixes the width, on which the height of wrapped rows depends.
    place();
    place();

    const listeners = new AbortController();
    const { signal } = listeners;
    addEventListener('resize', place, { signal });
    addEventListener('blur', close, { signal });
    addEventListener('scroll', placeAfterScroll, { signal, capture: true });
    addEventListener('pointerdown', closeFromOutside, { signal, capture: true });

    // Resizing an observed element inside its observer raises an error; wait for the next frame.
    let frame = 0;
    const sizes = new ResizeObserver(() => {
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(place);
    });
    sizes.observe(list);
    sizes.observe(button);

    return () => {
      listeners.abort();
      sizes.disconnect();
      cancelAnimationFrame(frame);
      list.remove();
    };
  };
}

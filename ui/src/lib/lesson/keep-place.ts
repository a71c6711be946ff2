import type { Attachment } from 'svelte/attachments';

/** What a reader's place can be held by; drawings and tables are held by their figure. */
const BLOCKS = 'h1, h2, h3, h4, p, li, pre, table, figure, fieldset, blockquote';

/** The lesson's map stands still beside the text, so it tells nothing of the place. */
const BESIDE_THE_TEXT = 'nav, aside';

/** While a saved place is being restored, that place and no other is the one to keep. */
export function restoringPlace(layout: HTMLElement, restoring: boolean): void {
  layout.toggleAttribute('data-restoring-place', restoring);
}

/**
 * Keeps the block being read where it stands when the text reflows: when the window is resized,
 * the reading size changes or a drawing arrives above it. At the very top nothing is held, so that
 * what grows there stays in view.
 */
export const keepPlace: Attachment<HTMLElement> = (layout) => {
  let anchor: { block: Element; offset: number } | null = null;
  const restoring = () => layout.hasAttribute('data-restoring-place');

  const offsetOf = (block: Element) =>
    block.getBoundingClientRect().top - layout.getBoundingClientRect().top;

  /** The first block that begins in view, or else the one that fills the view. */
  function note() {
    anchor = null;
    if (restoring() || layout.scrollTop <= 0) return;
    const { top, bottom } = layout.getBoundingClientRect();
    for (const block of layout.querySelectorAll(BLOCKS)) {
      const box = block.getBoundingClientRect();
      if (box.height === 0 || box.bottom <= top || block.closest(BESIDE_THE_TEXT)) continue;
      if (box.top >= top - 0.5 && box.top < bottom) {
        anchor = { block, offset: box.top - top };
        return;
      }
      if (box.top >= bottom) return;
      anchor ??= { block, offset: box.top - top };
    }
  }

  function hold() {
    if (!restoring() && anchor?.block.isConnected) {
      const drift = offsetOf(anchor.block) - anchor.offset;
      if (Math.abs(drift) >= 1) layout.scrollTop += drift;
    }
    note();
  }

  const sizes = new ResizeObserver(hold);
  const watchChildren = () => {
    for (const child of layout.children) sizes.observe(child);
  };
  sizes.observe(layout);
  watchChildren();
  const arrivals = new MutationObserver(watchChildren);
  arrivals.observe(layout, { childList: true });
  layout.addEventListener('scroll', note, { passive: true });

  return () => {
    sizes.disconnect();
    arrivals.disconnect();
    layout.removeEventListener('scroll', note);
  };
};

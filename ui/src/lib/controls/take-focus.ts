/** Scrolls to an element as it appears. Its `scroll-margin-top` says how much above it shows too. */
export function reveal(element: HTMLElement): void {
  element.scrollIntoView({ block: 'start' });
}

/**
 * For the heading of a view that replaces another in place: the control that led here is gone, so
 * the keyboard and the scroll position would otherwise be left nowhere.
 */
export function takeFocus(heading: HTMLElement): void {
  heading.tabIndex = -1;
  heading.style.outline = 'none';
  heading.focus({ preventScroll: true });
  reveal(heading);
}

/** Scrolls to an element as it appears. Its `scroll-margin-top` says how much above it shows too. */
export function reveal(element: HTMLElement): void {
  element.scrollIntoView({ block: 'start' });
}

/** Gives the keyboard to a heading, which shows no ring for it: nothing is to be pressed there. */
export function focusHeading(heading: HTMLElement): void {
  heading.tabIndex = -1;
  heading.style.outline = 'none';
  heading.focus({ preventScroll: true });
}

/**
 * For the heading of a view that replaces another in place: the control that led here is gone, so
 * the keyboard and the scroll position would otherwise be left nowhere.
 */
export function takeFocus(heading: HTMLElement): void {
  focusHeading(heading);
  reveal(heading);
}

/**
 * As `takeFocus`, for what stands above the heading of such a view, such as its way back: it is
 * scrolled to, and the view's first heading takes the keyboard, so that a screen reader says where
 * the learner is rather than reading out the way back.
 */
export function takeFocusAbove(top: HTMLElement): void {
  const heading = top.parentElement?.querySelector<HTMLElement>('h1, h2, h3, h4');
  if (heading) focusHeading(heading);
  reveal(top);
}

/**
 * For a view that may replace the one that held the keyboard: where the focus has fallen to the
 * page, the view's first heading takes it, so that a screen reader says where the learner is.
 */
export function catchFocus(view: HTMLElement | null): void {
  const holder = document.activeElement;
  if (holder && holder !== document.body) return;
  const heading = view?.querySelector<HTMLElement>('h1, h2, h3, h4');
  if (heading) focusHeading(heading);
}

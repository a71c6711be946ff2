/** How far one line and one page of a wheel's step go, where the wheel counts in those. */
const LINE_PX = 40;

/** A wheel's step in pixels, however the wheel counts it. */
export function wheelPixels(
  { deltaX, deltaY, deltaMode }: Pick<WheelEvent, 'deltaX' | 'deltaY' | 'deltaMode'>,
  page: { width: number; height: number },
): { x: number; y: number } {
  if (deltaMode === WheelEvent.DOM_DELTA_LINE) return { x: deltaX * LINE_PX, y: deltaY * LINE_PX };
  if (deltaMode === WheelEvent.DOM_DELTA_PAGE) {
    return { x: deltaX * page.width, y: deltaY * page.height };
  }
  return { x: deltaX, y: deltaY };
}

/** Whether `pane` can still scroll by `by` pixels along an axis, as the wheel would. */
function scrollsBy(pane: Element, by: { x: number; y: number }): boolean {
  const style = getComputedStyle(pane);
  const along = (overflow: string, step: number, at: number, room: number) =>
    step !== 0 &&
    /auto|scroll/.test(overflow) &&
    (step > 0 ? Math.ceil(at) < room : Math.floor(at) > 0);
  const root = pane === document.scrollingElement;
  return (
    along(
      root ? 'auto' : style.overflowY,
      by.y,
      pane.scrollTop,
      pane.scrollHeight - pane.clientHeight,
    ) ||
    along(
      root ? 'auto' : style.overflowX,
      by.x,
      pane.scrollLeft,
      pane.scrollWidth - pane.clientWidth,
    )
  );
}

/**
 * Scrolls by a wheel's step turned over `over` the pane that would have taken it without `over`
 * there: the nearest beneath the pointer that can still scroll that way. Returns whether one did.
 */
export function passWheel(over: HTMLElement, event: WheelEvent): boolean {
  const kept = over.style.pointerEvents;
  over.style.pointerEvents = 'none';
  const beneath = document.elementFromPoint(event.clientX, event.clientY);
  over.style.pointerEvents = kept;
  const by = wheelPixels(event, { width: innerWidth, height: innerHeight });
  for (let pane = beneath; pane; pane = pane.parentElement) {
    if (!scrollsBy(pane, by)) continue;
    pane.scrollBy({ left: by.x, top: by.y, behavior: 'instant' });
    return true;
  }
  return false;
}

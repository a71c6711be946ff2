const CONTROLS = 'a[href], button, input, select, textarea, summary, [tabindex]';

/** Whether Tab stops at a control: in the Tab order, enabled, drawn and not inert. */
function isTabStop(control: HTMLElement): boolean {
  return (
    control.tabIndex >= 0 &&
    !control.matches(':disabled') &&
    control.closest('[inert]') === null &&
    control.getClientRects().length > 0
  );
}

/** The controls within that Tab stops at, in the order of the page. */
export function tabStops(within: ParentNode): HTMLElement[] {
  return [...within.querySelectorAll<HTMLElement>(CONTROLS)].filter(isTabStop);
}

/**
 * Where Tab goes after `from` in the page, as though what lies within `apart` were not there:
 * the next stop after it, and past the last one the first, as the page's own Tab order goes round.
 */
export function stopAfter(from: Node, apart: Node): HTMLElement | null {
  const stops = tabStops(from.ownerDocument ?? document).filter((stop) => !apart.contains(stop));
  const later = stops.find(
    (stop) => from.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING,
  );
  return later ?? stops[0] ?? null;
}

/** A box on the screen, in the window's pixels. */
export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Size {
  width: number;
  height: number;
}

export interface Spot {
  left: number;
  top: number;
}

/** How far a toast stands from the window's edges and from the controls beside it. */
const MARGIN = 16;
const GAP = 8;

const byValue = (a: number, b: number) => a - b;

const meet = (a: Box, b: Box) =>
  a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

const boxAt = ({ left, top }: Spot, { width, height }: Size): Box => ({
  left,
  top,
  right: left + width,
  bottom: top + height,
});

/** Whether a toast of `size` standing at `spot` lies over any of `controls`. */
export function covers(spot: Spot, size: Size, controls: readonly Box[]): boolean {
  const box = boxAt(spot, size);
  return controls.some((control) => meet(box, control));
}

/** A place for the toasts, the size they take there, and whether they wait there `small`. */
export interface Placed extends Spot {
  size: Size;
  small: boolean;
}

/**
 * The place nearest the window's foot, and of those the one furthest left, where a toast of `size`
 * lies over the fewest of `controls` in `view`, and how many that is.
 */
function nearestFoot(size: Size, view: Box, controls: readonly Box[]) {
  const tops = { from: view.top + MARGIN, to: view.bottom - MARGIN - size.height };
  const lefts = { from: view.left + MARGIN, to: view.right - MARGIN - size.width };
  const inside = (range: { from: number; to: number }) => (value: number) =>
    value >= range.from && value <= range.to;

  // A free place, if there is one, has its foot at the window's or just above a control, or its
  // top just below one; and its left side at the window's or beside a control.
  const rows = [tops.to, tops.from];
  for (const control of controls) rows.push(control.top - GAP - size.height, control.bottom + GAP);
  let best: { spot: Spot; covered: number } | null = null;
  for (const top of [...new Set(rows)].filter(inside(tops)).sort(byValue).reverse()) {
    const band = controls.filter(
      (control) => control.top < top + size.height && top < control.bottom,
    );
    const columns = [lefts.from, lefts.to];
    for (const control of band) columns.push(control.right + GAP, control.left - GAP - size.width);
    for (const left of [...new Set(columns)].filter(inside(lefts)).sort(byValue)) {
      const covered = band.filter((control) => meet(boxAt({ left, top }, size), control)).length;
      if (covered === 0) return { spot: { left, top }, covered };
      if (!best || covered < best.covered) best = { spot: { left, top }, covered };
    }
  }
  // A window too short for the toast has it from its top on the left.
  return best ?? { spot: { left: lefts.from, top: tops.from }, covered: Infinity };
}

/** The sizes the toasts may take: their own, the widest first, and the small one they wait in. */
export interface Sizes {
  sizes: readonly Size[];
  small: Size;
}

/**
 * Where toasts that may take any of `sizes`, the widest first, stand in `view` so as to lie over
 * none of `controls`: at the widest size that leaves them all free, as near the window's foot as
 * it can. Where no size does, they wait small where they cover the fewest, which is none wherever
 * the window has any room.
 */
export function placeToast({ sizes, small }: Sizes, view: Box, controls: readonly Box[]): Placed {
  for (const size of sizes) {
    const { spot, covered } = nearestFoot(size, view, controls);
    if (covered === 0) return { ...spot, size, small: false };
  }
  return { ...nearestFoot(small, view, controls).spot, size: small, small: true };
}

/**
 * Where toasts placed at `current`, now of `size`, stand: where they are while they still lie over
 * no control and within `view`, or else where `placeToast` finds. Small ones look again each time,
 * to be shown whole as soon as there is room.
 */
export function moveAside(
  current: Placed | null,
  size: Size,
  view: Box,
  controls: readonly Box[],
  sizes: () => Sizes,
): Placed {
  if (current && !current.small && !covers(current, size, controls)) {
    const { right, bottom } = boxAt(current, size);
    if (right <= view.right && bottom <= view.bottom) return current;
  }
  return placeToast(sizes(), view, controls);
}

/**
 * Where small toasts at `current`, opened by the learner to `size`, stand whole: over whatever
 * they must, since the learner reaches for them, but from the same place as far as `view` allows.
 */
export function openWhole(current: Placed, size: Size, view: Box): Placed {
  const within = (at: number, from: number, to: number) => Math.max(from, Math.min(at, to));
  return {
    left: within(current.left, view.left + MARGIN, view.right - MARGIN - size.width),
    top: within(current.top, view.top + MARGIN, view.bottom - MARGIN - size.height),
    size,
    small: false,
  };
}

/**
 * What a toast must leave free: whatever the learner may press or scroll with the keyboard but the
 * screen's own pane, which toasts stand over, an open dialog whole, and refusals to read; and the
 * reason a waiting control gives, as part of the control (`reasonsOf`).
 */
const CONTROLS =
  'button, a[href], input, select, textarea, summary, label:has(input), [role="button"], ' +
  '[role="tab"], [role="menuitem"], [role="option"], [role="alert"], [role="radio"], ' +
  '[role="checkbox"], [role="combobox"], [role="spinbutton"], [role="slider"], [role="switch"], ' +
  '[tabindex]:not([tabindex="-1"], main), [role="dialog"], [role="alertdialog"]';

/**
 * The part of each control outside `toasts` that shows in the window, through every pane that
 * clips it, and that nothing but a toast stands over.
 */
export function controlsInView(toasts: Element): Box[] {
  const screen = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  /** What two boxes have in common. */
  const common = (a: Box, b: Box) => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  // A pane clips along each axis it does not let overflow; nothing clips what floats free.
  const insides = new Map<Element, Box>();
  /** Where what `element` clips shows. */
  function inside(element: Element): Box {
    let found = insides.get(element);
    if (found) return found;
    const { overflowX, overflowY } = getComputedStyle(element);
    found = around(element);
    if (overflowX !== 'visible' || overflowY !== 'visible') {
      const { left, top, right, bottom } = element.getBoundingClientRect();
      found = common(found, {
        ...(overflowX === 'visible' ? { left: -Infinity, right: Infinity } : { left, right }),
        ...(overflowY === 'visible' ? { top: -Infinity, bottom: Infinity } : { top, bottom }),
      });
    }
    insides.set(element, found);
    return found;
  }
  /** Where `element` itself shows, through every pane that clips it. */
  function around(element: Element): Box {
    const pane = element.parentElement;
    return !pane || getComputedStyle(element).position === 'fixed' ? screen : inside(pane);
  }
  function reachable(part: Element, { left, top, right, bottom }: Box): boolean {
    const hit = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
    return !hit || toasts.contains(hit) || part.contains(hit) || hit.contains(part);
  }
  const showing = ({ left, top, right, bottom }: Box) => right > left && bottom > top;
  const controls = [...document.querySelectorAll(CONTROLS)];
  return [...new Set([...controls, ...controls.flatMap(reasonsOf)])].flatMap((part) => {
    if (toasts.contains(part)) return [];
    let box = common(part.getBoundingClientRect(), screen);
    if (showing(box)) box = common(box, around(part));
    return showing(box) && reachable(part, box) ? [box] : [];
  });
}

/** What a control that waits says of why, which the learner reads with it. */
function reasonsOf(control: Element): Element[] {
  if (!control.matches(':disabled, [aria-disabled="true"]')) return [];
  const ids = control.getAttribute('aria-describedby')?.split(/\s+/) ?? [];
  return ids.flatMap((id) => document.getElementById(id) ?? []);
}

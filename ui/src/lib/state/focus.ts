import { tick } from 'svelte';

/**
 * A control that is disabled while it works loses the keyboard. The returned function gives it
 * back, unless something else has taken it meanwhile.
 */
export function rememberFocus(): () => Promise<void> {
  const control = globalThis.document?.activeElement as HTMLElement | null | undefined;
  return async () => {
    await tick();
    if (control && document.activeElement === document.body) control.focus({ preventScroll: true });
  };
}

/** What says where the learner is, when no control stands where the pressed one stood. */
const LANDMARKS = 'h1, h2, h3, h4, [role="status"], [role="alert"]';
const HEADINGS = 'h1, h2, h3, h4';
const CONTROLS = 'button, a[href], input, select, textarea, [tabindex]';
/** How long a control that went waits for its successor: a screen fetched first comes later. */
const HAND_OVER_MS = 3000;

/**
 * Where a control that went while it held the keyboard had stood: the element it stood in and the
 * node that followed it there, and what has been put there since.
 */
interface Gone {
  within: Element;
  before: Node | null;
  added: Node[];
  until: number;
}

/**
 * The one rule for where the keyboard goes when the control that holds it loses it. Where the
 * control goes, whatever took its place takes the keyboard (the control now standing there, else
 * the nearest heading or status around it); where it stays but can no longer hold the keyboard
 * (disabled, hidden or made inert), the nearest heading around it does, and gives it back once the
 * control can hold it again. So the next Tab goes on from there and a screen reader says where the
 * learner is. And the second press of a double click, which lands on whatever moved in under the
 * pointer, or on a control held after the first, leaves the keyboard where the first put it.
 * Returns the function that stops it.
 */
export function keepKeyboard(page: Document): () => void {
  let holder: Element | null = null;
  let gone: Gone | null = null;
  let parked: Parked | null = null;

  const onFocusIn = (event: FocusEvent) => {
    holder = event.target instanceof Element ? event.target : null;
    gone = null;
    if (parked && event.target !== parked.at) parked = null;
  };
  // A control that stays where it stood but can no longer hold the keyboard: the browser lets it
  // fall to the page. A learner who clicked the page, or left the window, is left alone.
  const onFocusOut = (event: FocusEvent) => {
    const control = event.target;
    if (!(control instanceof HTMLElement) || event.relatedTarget !== null) return;
    setTimeout(() => {
      if (!control.isConnected || canHold(control) || !fellToPage(page)) return;
      const at = headingAround(control);
      if (!at) return;
      giveKeyboard(at);
      parked = { control, at };
    });
  };
  const giveBack = () => {
    if (!parked || page.activeElement !== parked.at) return void (parked = null);
    if (!parked.control.isConnected || !canHold(parked.control)) return;
    const { control } = parked;
    parked = null;
    control.focus({ preventScroll: true });
  };
  // Whether the press that began a run of clicks was on a control: a double click on the words of
  // a lesson still selects a word.
  let pressedControl = false;
  const onMouseDown = (event: MouseEvent) => {
    const onControl = takesKeyboard(event.target);
    if (event.detail <= 1) pressedControl = onControl;
    if (fellToPage(page)) return;
    if (refusesPress(event.target) || (event.detail > 1 && pressedControl && !onControl)) {
      event.preventDefault();
    }
  };
  let handing: ReturnType<typeof setTimeout> | undefined;
  const handOver = () => {
    if (!gone) return;
    if (!fellToPage(page) || Date.now() > gone.until) return void (gone = null);
    const successor = successorOf(gone);
    if (!successor) return;
    gone = null;
    giveKeyboard(successor);
  };
  const watch = new MutationObserver((records) => {
    if (parked) giveBack();
    if (gone) {
      for (const record of records) {
        if (record.target === gone.within) gone.added.push(...record.addedNodes);
      }
    } else if (holder && !holder.isConnected && fellToPage(page)) {
      gone = spotOf(holder, records);
    }
    if (!gone) return;
    // Once what knows better where the keyboard goes, such as a toast that closed, has had its turn.
    clearTimeout(handing);
    handing = setTimeout(handOver);
  });

  page.addEventListener('focusin', onFocusIn, true);
  page.addEventListener('focusout', onFocusOut, true);
  page.addEventListener('mousedown', onMouseDown, true);
  watch.observe(page.documentElement, {
    childList: true,
    subtree: true,
    attributeFilter: ['disabled', 'hidden', 'inert', 'class', 'style', 'open'],
  });
  return () => {
    page.removeEventListener('focusin', onFocusIn, true);
    page.removeEventListener('focusout', onFocusOut, true);
    page.removeEventListener('mousedown', onMouseDown, true);
    watch.disconnect();
    clearTimeout(handing);
  };
}

function fellToPage(page: Document): boolean {
  const at = page.activeElement;
  return !at || at === page.body || at === page.documentElement;
}

/** A control held after a press does nothing when pressed, so it takes nothing either. */
function refusesPress(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('[aria-disabled="true"]') !== null;
}

/** Whether a press there gives the keyboard to something, rather than to the page. */
function takesKeyboard(target: EventTarget | null): boolean {
  const control = target instanceof Element ? target.closest(`${CONTROLS}, label, summary`) : null;
  return control !== null && !control.matches(':disabled');
}

/** A control that stands where it stood but cannot hold the keyboard now, and where it went. */
interface Parked {
  control: HTMLElement;
  at: HTMLElement;
}

/** Whether a control in the page can hold the keyboard: enabled, not inert, and drawn. */
function canHold(control: HTMLElement): boolean {
  if (control.matches(':disabled') || control.closest('[inert], [hidden]')) return false;
  return typeof control.checkVisibility !== 'function' || control.checkVisibility();
}

/** The nearest heading around a control, which says where the learner is. */
function headingAround(control: Element): HTMLElement | null {
  for (let around = control.parentElement; around; around = around.parentElement) {
    const heading = around.querySelector(HEADINGS);
    if (heading instanceof HTMLElement) return heading;
  }
  return null;
}

/** Finds, among the records that took it away, where the control stood. */
function spotOf(holder: Element, records: MutationRecord[]): Gone | null {
  for (const record of records) {
    const removed = [...record.removedNodes].some(
      (node) => node === holder || node.contains(holder),
    );
    if (!removed || !record.target.isConnected || !(record.target instanceof Element)) continue;
    return {
      within: record.target,
      before: record.nextSibling,
      added: records.flatMap((each) => (each.target === record.target ? [...each.addedNodes] : [])),
      until: Date.now() + HAND_OVER_MS,
    };
  }
  return null;
}

/**
 * A control put where the pressed one stood; else the first heading or status in what was put
 * there; else the nearest heading around that place, which a screen fetched first lacks until it
 * has come.
 */
function successorOf({ within, before, added }: Gone): HTMLElement | null {
  const standing = added.filter(
    (node): node is Element => node instanceof Element && node.isConnected,
  );
  const next = before?.parentNode === within ? before : null;
  const inPlace = standing.filter(
    (node) => !next || node.compareDocumentPosition(next) & Node.DOCUMENT_POSITION_FOLLOWING,
  );
  for (const node of inPlace.length > 0 ? inPlace : standing) {
    if (node.matches(CONTROLS) && canTake(node)) return node as HTMLElement;
  }
  for (const node of standing) {
    const landmark = [node, ...node.querySelectorAll(LANDMARKS)].find(saysWhere);
    if (landmark instanceof HTMLElement) return landmark;
  }
  return within.querySelector<HTMLElement>(HEADINGS) ?? headingAround(within);
}

/**
 * A heading, or a status or alert with words: a region that stands empty for words to come, as a
 * form's mark does, says nothing yet.
 */
function saysWhere(node: Element): boolean {
  return node.matches(HEADINGS) || (node.matches(LANDMARKS) && node.textContent.trim() !== '');
}

/** A stop of the Tab key, not a region that only a script may focus. */
function canTake(control: Element): boolean {
  return control instanceof HTMLElement && control.tabIndex >= 0 && !control.matches(':disabled');
}

/** A heading or status shows no ring: nothing is to be pressed there. */
function giveKeyboard(target: HTMLElement): void {
  if (!target.matches(CONTROLS)) {
    target.tabIndex = -1;
    target.style.outline = 'none';
  }
  target.focus({ preventScroll: true });
}

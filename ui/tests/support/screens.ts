// Steps through the interface that several tests take.
import type { Locator, Page } from '@playwright/test';
import type { Desk } from './desk';
import { finishSetup } from './learner';

/** Picks the option of a dropdown whose text begins with `option`. */
export async function choose(dropdown: Locator, option: string): Promise<void> {
  await dropdown.click();
  await dropdown
    .page()
    .getByRole('option', { name: new RegExp(`^${option}`) })
    .click();
}

export async function openSettings(page: Page, desk: Desk, tab = 'Tutor'): Promise<void> {
  await finishSetup(desk);
  await desk.open();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('tab', { name: new RegExp(`^${tab}`) }).click();
}

/** Whether a toast lies over any part of what `target` finds, or there is no toast. */
export async function toastCovers(
  page: Page,
  target: Locator,
): Promise<'covers' | 'free' | 'no toast'> {
  const parts = await target.evaluateAll((found) =>
    found.map((part) => part.getBoundingClientRect().toJSON() as DOMRect),
  );
  const toasts = await page
    .locator('.toast')
    .evaluateAll((found) =>
      found.map((toast) => toast.getBoundingClientRect().toJSON() as DOMRect),
    );
  const meet = (a: DOMRect, b: DOMRect) =>
    a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  if (toasts.length === 0) return 'no toast';
  return toasts.some((toast) => parts.some((part) => meet(toast, part))) ? 'covers' : 'free';
}

/**
 * The controls and refusals a learner could reach on the screen that lie under a toast, each
 * named by its text. A part is reached where it shows: inside the window and every pane that
 * clips it.
 */
export async function underToast(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const reachable =
      'button, a[href], input, select, textarea, summary, [role="button"], [role="tab"], ' +
      '[role="menuitem"], [role="alert"], [role="radio"], [role="checkbox"], [role="combobox"], ' +
      '[role="spinbutton"]';
    type Box = { left: number; top: number; right: number; bottom: number };
    const cut = (a: Box, b: Box): Box => ({
      left: Math.max(a.left, b.left),
      top: Math.max(a.top, b.top),
      right: Math.min(a.right, b.right),
      bottom: Math.min(a.bottom, b.bottom),
    });
    const empty = (box: Box) => box.right <= box.left || box.bottom <= box.top;
    function shown(part: Element): Box {
      let box: Box = part.getBoundingClientRect();
      box = cut(box, { left: 0, top: 0, right: innerWidth, bottom: innerHeight });
      for (let pane = part.parentElement; pane; pane = pane.parentElement) {
        if (getComputedStyle(pane).overflow !== 'visible')
          box = cut(box, pane.getBoundingClientRect());
      }
      return box;
    }
    const toasts = [...document.querySelectorAll('.toast')].map((toast) =>
      toast.getBoundingClientRect(),
    );
    return [...document.querySelectorAll(reachable)]
      .filter((part) => !part.closest('.toast') && part.checkVisibility())
      .filter((part) => {
        const box = shown(part);
        return !empty(box) && toasts.some((toast) => !empty(cut(box, toast)));
      })
      .map((part) => {
        const label = part instanceof HTMLInputElement ? part.labels?.[0] : null;
        return (part.getAttribute('aria-label') ?? (label ?? part).textContent ?? '').trim();
      });
  });
}

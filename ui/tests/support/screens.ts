// Steps through the interface that several tests take.
import type { Locator, Page } from '@playwright/test';
import { goTo } from './classes';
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

/** The class builder opened on a set-up desk, with a brief that Continue takes on. */
export async function openBuilderWithBrief(page: Page, desk: Desk): Promise<Locator> {
  await finishSetup(desk);
  await desk.open();
  await goTo(page, 'Classes');
  await page.getByRole('button', { name: 'New class' }).click();
  const builder = page.getByRole('region', { name: 'Class builder' });
  await builder.getByLabel('Title').fill('Python scripting');
  await builder.getByLabel('The outcome').fill('write and ship small tools in Python');
  return builder;
}

/**
 * The screen that the main window's address names, which the desk makes a page anew at after the
 * window stayed hidden; empty while the page holds what a new one would lose.
 */
export function placeNamed(page: Page): Promise<string> {
  return page.evaluate(() => location.hash);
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
 * The controls, focusable regions and refusals a learner could reach on the screen that lie under
 * a toast, each
 * named by its text: those whose middle shows through the window and every pane that clips them,
 * where a click there lands on a toast.
 */
export async function underToast(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const reachable =
      'button, a[href], input, select, textarea, summary, [role="button"], [role="tab"], ' +
      '[role="menuitem"], [role="alert"], [role="radio"], [role="checkbox"], [role="combobox"], ' +
      '[role="spinbutton"], [tabindex]:not([tabindex="-1"], main)';
    /** Whether the point shows through every pane that clips `part`, each along its own axis. */
    function shownThrough(part: Element, x: number, y: number): boolean {
      for (let pane = part.parentElement; pane; pane = pane.parentElement) {
        const { overflowX, overflowY } = getComputedStyle(pane);
        const box = pane.getBoundingClientRect();
        if (overflowX !== 'visible' && (x < box.left || x >= box.right)) return false;
        if (overflowY !== 'visible' && (y < box.top || y >= box.bottom)) return false;
      }
      return x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
    }
    function clickedOnToast(part: Element): boolean {
      const { left, top, width, height } = part.getBoundingClientRect();
      const [x, y] = [left + width / 2, top + height / 2];
      if (!shownThrough(part, x, y)) return false;
      return Boolean(document.elementFromPoint(x, y)?.closest('.toast'));
    }
    return [...document.querySelectorAll(reachable)]
      .filter((part) => !part.closest('.toast') && part.checkVisibility())
      .filter(clickedOnToast)
      .map((part) => {
        const label = part instanceof HTMLInputElement ? part.labels?.[0] : null;
        return (part.getAttribute('aria-label') ?? (label ?? part).textContent ?? '').trim();
      });
  });
}

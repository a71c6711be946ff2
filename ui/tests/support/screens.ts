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

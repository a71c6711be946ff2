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

/** Whether every toast lies over nothing that the learner may press or must read. */
export async function toastsCoverNothing(page: Page): Promise<boolean> {
  return page.evaluate(() => {
    const shelf = document.querySelector('.toasts')!;
    const toasts = [...shelf.querySelectorAll('.toast')].map((toast) =>
      toast.getBoundingClientRect(),
    );
    const beneath = [
      ...document.querySelectorAll(
        'button, a[href], input, select, textarea, [role="button"], [role="tab"], [role="menuitem"], [role="alert"]',
      ),
    ]
      .filter((part) => !shelf.contains(part))
      .map((part) => part.getBoundingClientRect())
      .filter(({ width, height }) => width > 0 && height > 0);
    const meet = (a: DOMRect, b: DOMRect) =>
      a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    return (
      toasts.length > 0 && toasts.every((toast) => beneath.every((part) => !meet(toast, part)))
    );
  });
}

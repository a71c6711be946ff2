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

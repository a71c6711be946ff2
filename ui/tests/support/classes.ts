// What a learner does on the Classes screen, for the tests of its several tabs.
import { expect, type Locator, type Page } from '@playwright/test';
import type { QuestionView } from '../../src/lib/api/generated';

export async function goTo(page: Page, destination: string): Promise<void> {
  const navigation = page.getByRole('navigation', { name: 'Main navigation' });
  await navigation.getByRole('button', { name: destination }).click();
}

/** Gives the class's view, turned to the tab. */
export async function openClass(page: Page, label: string, tab = 'Overview'): Promise<Locator> {
  await goTo(page, 'Classes');
  const list = page.getByRole('navigation', { name: 'Choose a class' });
  await list.getByRole('button', { name: label }).click();
  const view = page.getByRole('region', { name: `${label} controls` });
  await view.getByRole('tab', { name: tab }).click();
  return view;
}

/** Answers the question that is shown. In the built-in banks the right choice has the id "1". */
export async function answerSample(
  page: Page,
  question: QuestionView,
  how: 'right' | 'wrong' | 'skip',
): Promise<void> {
  await expect(
    page.getByRole('paragraph').filter({ hasText: question.label }).first(),
  ).toBeVisible();
  if (how === 'skip') return page.getByRole('button', { name: "Skip / I don't know" }).click();
  const choice = question.choices.findIndex(({ id }) => (id === '1') === (how === 'right'));
  await page.getByRole('radio').nth(choice).click();
  await page.getByRole('button', { name: 'Save & next' }).click();
}

/** A control that waits: its reason stands beside it and describes it, Tab reaches it, and Enter there does nothing. */
export async function waitsSaying(page: Page, control: Locator, around: Locator, why: string) {
  await expect(control).toHaveAccessibleDescription(why);
  await expect(around.getByText(why)).toBeVisible();
  // From the control before it, as a learner tabs along.
  await control.evaluate((button) => {
    const stops = [...document.querySelectorAll<HTMLElement>('button, input')];
    stops[stops.indexOf(button as HTMLElement) - 1]!.focus();
  });
  await page.keyboard.press('Tab');
  await expect(control).toBeFocused();
  await page.keyboard.press('Enter');
}

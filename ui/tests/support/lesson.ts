// The steps that a learner takes on either lesson screen.
import { expect, type Page } from '@playwright/test';
import type { Desk } from './desk';

/** Preparing a lesson runs the tutor several times, and the diagram renderer is large. */
export const PATIENTLY = { timeout: 40_000 };

export const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

export const questions = (page: Page) =>
  page.getByRole('region', { name: 'Knowledge check' }).locator('fieldset');

export const currentStage = (page: Page) =>
  page.getByLabel('Lesson stages').locator('[aria-current=step]');

export async function resumeLesson(page: Page): Promise<void> {
  await button(page, 'Resume').click();
  await expect(currentStage(page)).toBeVisible();
}

/** Starts the next lesson of a class, brings it on screen and returns its session id. */
export async function openLesson(page: Page, desk: Desk, subjectId: string): Promise<string> {
  const { lesson } = await desk.call('start_classroom_session', { subjectId });
  await desk.open();
  await resumeLesson(page);
  return lesson.session_id;
}

/**
 * Picks one choice for each question, from the first question on. A click that did not take is
 * made again, as where the lesson moves under the pointer between its press and its release
 * while its drawings arrive on a loaded machine.
 */
export async function choose(page: Page, choices: number[]): Promise<void> {
  for (const [question, choice] of choices.entries()) {
    const radio = questions(page).nth(question).getByRole('radio').nth(choice);
    await expect(() => radio.check({ timeout: 5_000 })).toPass({ timeout: 30_000 });
  }
}

import type { Page } from '@playwright/test';
import { arrangeClass, expect, expectAccessible, test, Tutor } from './support';
import {
  button,
  choose,
  currentStage,
  openLesson,
  questions,
  resumeLesson,
} from './support/lesson';

declare global {
  interface Window {
    utterances: SpeechSynthesisUtterance[];
  }
}

/** A headless browser has no voices. This one speaks until it is cancelled, which it calls an error. */
function installVoice() {
  window.utterances = [];
  let current: SpeechSynthesisUtterance | undefined;
  speechSynthesis.speak = (utterance) => {
    window.utterances.push((current = utterance));
    utterance.dispatchEvent(new Event('start'));
  };
  speechSynthesis.cancel = () => {
    const cancelled = current;
    current = undefined;
    queueMicrotask(() => cancelled?.dispatchEvent(new Event('error')));
  };
}

const evidence = (page: Page) => page.getByRole('group', { name: 'Session evidence status' });

test.beforeEach(async ({ page, desk }) => {
  test.slow();
  desk.flags.push('--debug-day');
  new Tutor(desk);
  await page.addInitScript(installVoice);
  await arrangeClass(desk, 'german');
  await openLesson(page, desk, 'german');
});

test('a German lesson keeps what was heard, written and said, and is marked', async ({
  page,
  desk,
}) => {
  await expect(evidence(page)).toHaveText('audio ○speech ○writing ○');
  await expectAccessible(page);
  // The bar above the lesson speaks of the learner's study times, not of how the desk is built.
  await expect(page.locator('.bar .status')).toHaveText(
    /^● advisory practice · your study times stay as they are$/,
  );

  await button(page, 'play dialogue').click();
  const writing = page.getByLabel('Writing response in the language you are learning');
  await writing.fill('Guten Tag,  ich heiße Anna.');
  await expect(page.getByText('5 words')).toBeVisible();
  await page.getByLabel('I said this aloud').check();
  await page.getByRole('combobox', { name: 'How understandable did it feel?' }).click();
  await page.getByRole('option', { name: '4 · Mostly clear' }).click();
  await choose(page, [0, 1]);
  await button(page, 'pause and return').click();

  await resumeLesson(page);
  await expect(evidence(page)).toHaveText('audio ✓speech ✓writing ✓');
  await expect(writing).toHaveValue('Guten Tag,  ich heiße Anna.');
  await expect(page.getByRole('combobox')).toContainText('4 · Mostly clear');
  await expect(questions(page).nth(1).getByRole('radio').nth(1)).toBeChecked();

  await choose(page, [0, 1, 2, 3, 0]);
  await button(page, 'check answers and record practice').click();
  await expect(page.getByRole('heading', { name: /^\d+% · / })).toBeVisible();
  await expect(questions(page).getByRole('status')).toHaveCount(5);
  await expect(currentStage(page)).toContainText('Feedback');
  await expect(writing).toBeDisabled();
  await expect(writing).toHaveAccessibleDescription(
    /The check is recorded: the writing stays as it was\./,
  );
  await expectAccessible(page);

  await button(page, 'return to learning programs').first().click();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();
  expect((await desk.call('get_dashboard')).completed_sessions).toBe(1);

  // The lesson's PDF and CSV are made of its document, which holds what was written and said.
  const db = desk.sandbox.openDatabase();
  const { id } = db.prepare('SELECT id FROM study_sessions').get() as { id: string };
  db.close();
  const document = await desk.call('get_lesson_document', { source: 'study', ownerId: id });
  expect(document.language?.work).toEqual({
    writing_response: 'Guten Tag,  ich heiße Anna.',
    speaking_completed: true,
    listened: true,
    confidence: 4,
  });
});

for (const answers of [false, true]) {
  test(`the writing typed while the check is recorded, ${answers ? 'after it reached' : 'before it reaches'} the desk, waits with its reason`, async ({
    page,
    desk,
  }) => {
    const writing = page.getByLabel('Writing response in the language you are learning');
    await writing.fill('Guten Tag.');
    await choose(page, [0, 1, 2, 3, 0]);
    const release = desk.hold('submit_class_language_check', { answers });
    await button(page, 'check answers and record practice').click();
    await expect(writing).not.toBeEditable();
    await expect(writing).toHaveAccessibleDescription(
      '2 words · held as it stands while your check is recorded',
    );
    await writing.focus();
    await page.keyboard.type(' Ich heiße Anna.');
    release();
    await expect(page.getByRole('heading', { name: /^\d+% · / })).toBeVisible();
    await expect(writing).toHaveValue('Guten Tag.');
    await expect(page.getByText(/not saved/)).toHaveCount(0);

    const db = desk.sandbox.openDatabase();
    const { id } = db.prepare('SELECT id FROM study_sessions').get() as { id: string };
    db.close();
    const document = await desk.call('get_lesson_document', { source: 'study', ownerId: id });
    expect(document.language?.work?.writing_response).toBe('Guten Tag.');
  });
}

test('stopping the dialogue is no failure, but a voice that fails is', async ({ page }) => {
  await button(page, 'play dialogue').click();
  await button(page, 'stop').click();
  await button(page, 'play dialogue').click();
  await expect(button(page, 'stop')).toBeVisible();
  await expect(page.getByRole('alert')).toBeHidden();
  const voices = await page.evaluate(() =>
    window.utterances.map(({ lang, rate }) => `${lang} ${rate.toFixed(2)}`),
  );
  expect(voices).toEqual(['de-DE 0.82', 'de-DE 0.82']);

  await page.evaluate(() => window.utterances[1]?.dispatchEvent(new Event('error')));
  await expect(page.getByRole('alert')).toContainText('could not play this passage');
  await expect(button(page, 'play dialogue')).toBeVisible();
});

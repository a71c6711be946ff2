import { dirname, join } from 'node:path';
import { arrangeClass, expect, expectAccessible, test, Tutor, type Desk } from './support';
import { PROGRAM } from './support/back-end';
import { button, choose, openLesson, PATIENTLY } from './support/lesson';

const COURSE = 'system-design';
const RIGHT_CHOICES = [1, 2, 0, 3, 1];
const SIGNED_IN = JSON.stringify({
  loggedIn: true,
  authMethod: 'claude.ai',
  apiProvider: 'firstParty',
  subscriptionType: 'max',
});

/** The scripted tutor, signed in to a subscription as far as the video runner's check can see. */
function signInTutor(desk: Desk): void {
  new Tutor(desk);
  const tutor = join(dirname(PROGRAM), 'scripted-tutor');
  desk.sandbox.installProgram(
    'claude',
    `#!/bin/sh\nif [ "$1 $2" = "auth status" ]; then echo '${SIGNED_IN}'; exit 0; fi\nexec '${tutor}' "$@"\n`,
  );
}

test.beforeEach(async ({ desk }) => {
  test.slow();
  desk.flags.push('--debug-day');
});

test('a finished lesson opens its video studio, reads the cost notice once and follows a take', async ({
  page,
  desk,
}) => {
  signInTutor(desk);
  // Twelve hours from now, so that no class is being prepared when the take's plan stage would run:
  // the brief refuses to start then.
  await arrangeClass(desk, COURSE, {}, { hour: (new Date().getUTCHours() + 12) % 24 });
  const sessionId = await openLesson(page, desk, COURSE);
  await choose(page, RIGHT_CHOICES);
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();

  await page.getByRole('button', { name: 'make video' }).click();
  const notice = page.getByRole('dialog');
  await expect(notice).toContainText('COST NOTICE · VERSION');
  await expect(notice.getByRole('button', { name: 'continue to the brief' })).toBeDisabled();
  await page.screenshot({ path: test.info().outputPath('cost-notice.png') });
  await notice.getByRole('checkbox').check();
  await notice.getByRole('button', { name: 'continue to the brief' }).click();
  await expect(notice).toBeHidden();

  const studio = page.getByRole('main');
  await expect(page.getByText('VIDEO STUDIO · ')).toBeVisible();
  await expect(page.getByRole('listitem', { name: 'G0 Brief: waiting for you' })).toBeVisible();
  await expect(studio).toContainText('Every figure here is what the cost notice describes.');
  await expectAccessible(page);

  await page.screenshot({ path: test.info().outputPath('brief.png'), fullPage: true });
  // This desk has no video tools, so the brief holds the take back before anything is spent.
  const missingTools = studio.getByText(/^The video tools aren't ready: no Node /).first();
  await missingTools.scrollIntoViewIfNeeded();
  await expect(missingTools).toContainText('Install them in Settings, on the Voices tab.');
  await expect(page.getByRole('button', { name: 'Start: stop at $5' })).toBeDisabled();
  await page.screenshot({ path: test.info().outputPath('brief-tools.png') });

  // Once they are there, the brief read again lets the take start.
  desk.sandbox.placeVideoTools(await desk.call('get_video_tools'));
  await page.getByRole('button', { name: 'back to the lesson' }).click();
  await page.getByRole('button', { name: 'make video' }).click();
  await expect(missingTools).toBeHidden();
  await page.getByRole('button', { name: 'Start: stop at $5' }).click();
  // The scripted tutor writes no video plan, so the plan stage ends the take with an error.
  const card = page.getByRole('region', { name: 'This take stopped with an error' });
  await expect(card).toBeVisible(PATIENTLY);
  await expect(card).toContainText('TAKE 1 · FAILED');
  await expect(page.getByText('failed', { exact: true })).toBeVisible();
  await expect(page.getByRole('listitem', { name: /^G1 Script/ })).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('failed-take.png'), fullPage: true });
  await expectAccessible(page);

  await card.getByRole('button', { name: 'Discard video' }).click();
  const discard = page.getByRole('dialog', { name: 'Discard this video?' });
  await expect(discard).toContainText('DISCARD · ITS SPEND STAYS ON THE RECORD');
  await discard.getByRole('button', { name: 'Discard video' }).click();
  await expect(discard).toBeHidden();
  await expect(page.getByRole('listitem', { name: 'G0 Brief: waiting for you' })).toBeVisible();
  const takes = await desk.call('list_lesson_videos', { sessionId });
  expect(takes[0]).toMatchObject({ discarded: true });

  await page.getByRole('button', { name: 'back to the lesson' }).click();
  await expect(page.getByRole('heading', { level: 1 })).toContainText('CAP in practice');
  // The lesson comes back finished, as it was left, not as it was first opened.
  await expect(page.getByText('opened again to read; nothing changes')).toBeVisible();
});

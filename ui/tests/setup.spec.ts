import type { Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import { choose, enrol, ESCAPE_PHRASE, expect, expectAccessible, test, Tutor } from './support';

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

async function setPhrase(page: Page, phrase: string) {
  await page.getByLabel('ESCAPE_PHRASE').fill(phrase);
  await page.getByLabel('Repeat the escape phrase').fill(phrase.trim());
}

test('a new learner chooses and tests a tutor, sets a phrase and reaches Today', async ({
  page,
  desk,
}) => {
  test.slow();
  new Tutor(desk);
  await desk.open();
  const steps = page.getByRole('list', { name: 'Setup steps' });
  await expect(page.getByRole('list', { name: 'What this runner offers' })).toContainText(
    'configured',
  );
  await expect(steps.getByRole('button', { name: 'Deploy' })).toBeDisabled();

  await button(page, 'Manage models ↗').click();
  await button(page, 'Latest Sonnet sonnet').click();
  await button(page, 'Save runner setup').click();
  await expect(page.getByText('2 saved models')).toBeVisible();
  await button(page, 'Close library').click();
  await choose(page.getByRole('combobox', { name: 'Model' }), 'sonnet');
  await button(page, 'Test connection').click();
  await expect(page.getByRole('status', { name: 'Connection works' })).toContainText(
    'Claude Code · sonnet',
  );
  await expectAccessible(page);

  await button(page, 'Continue').click();
  await expect(button(page, 'Continue')).toBeFocused();
  await expect(page.getByRole('status').filter({ hasText: 'Step 2 of 4: Search' })).toBeVisible();
  await page.getByRole('radio', { name: 'Tavily' }).click();
  await expect(steps).toContainText('Tavily · setup needed');
  await expectAccessible(page);

  await button(page, 'Continue').click();
  // A desk that nothing was restored to offers its own phrase, and says nothing of a restore.
  await expect(page.getByText('The profile you imported brought')).toHaveCount(0);
  // A repeat not typed yet is no mismatch; one that differs is.
  await expect(page.getByText('type the phrase again to confirm it')).toBeVisible();
  await expect(page.getByText('phrases do not match')).toBeHidden();
  await page.getByLabel('Repeat the escape phrase').fill('something else');
  await expect(page.getByText('phrases do not match')).toBeVisible();
  await expectAccessible(page);
  await setPhrase(page, `  ${'🙂'.repeat(39)}  `);
  await expect(page.getByText('must be at least 40 characters · 39/40')).toBeVisible();
  await expect(button(page, 'Continue')).toBeDisabled();
  await setPhrase(page, ` ${ESCAPE_PHRASE} `);
  await button(page, 'replay the walkthrough').click();
  await expect(page.getByRole('region', { name: 'Walkthrough' })).toContainText(
    `phrase ${ESCAPE_PHRASE}`,
  );

  await button(page, 'Continue').click();
  const manifest = page.getByRole('list', { name: 'What the desk starts with' });
  await expect(manifest).toContainText('model · sonnet');
  await expect(manifest.getByRole('img', { name: 'Ctrl + Alt + Shift + U' })).toBeVisible();
  await expectAccessible(page);
  expect((await desk.call('get_app_state')).onboarded).toBe(false);

  await button(page, 'deploy to prod').click();
  await expect(button(page, 'Today')).toHaveAttribute('aria-current', 'page');
  await desk.restart();
  await expect(button(page, 'Today')).toBeVisible();
  expect(await desk.call('get_app_state')).toMatchObject({
    agent: 'claude',
    model: 'sonnet',
    kiosk_level: 'advisory',
  });
  expect(await desk.call('get_escape_phrase')).toBe(ESCAPE_PHRASE);
});

test('a refused deploy keeps every choice, and a custom command mends it', async ({
  page,
  desk,
}) => {
  const command = desk.sandbox.installProgram('my-agent', '#!/bin/sh\necho pong\n');
  await desk.open();
  await choose(page.getByRole('combobox', { name: 'Runner' }), 'Custom CLI');
  await expect(page.getByText('Uses the command saved in the runner library.')).toBeVisible();
  await button(page, 'Continue').click();
  await button(page, 'Continue').click();
  await setPhrase(page, ESCAPE_PHRASE);
  await button(page, 'Continue').click();
  await button(page, 'deploy to prod').click();
  await expect(page.getByRole('alert')).toHaveText('custom agent needs a binary path');

  await button(page, 'edit tutor').click();
  await button(page, 'Manage models ↗').click();
  await page.getByLabel('Custom command', { exact: true }).fill(command);
  await button(page, 'Save runner setup').click();
  await expect(
    page.getByText('Runner setup saved. The active tutor box has it selected already.'),
  ).toBeVisible();
  await expectAccessible(page);
  await button(page, 'Test connection').click();
  await expect(page.getByRole('status', { name: 'Connection works' })).toBeVisible();

  for (let step = 0; step < 3; step++) await button(page, 'Continue').click();
  await button(page, 'deploy to prod').click();
  await expect(button(page, 'Today')).toBeVisible();
  expect(await desk.call('get_app_state')).toMatchObject({
    agent: 'custom',
    custom_agent_bin: command,
  });
});

test('a tutor counts as working only once its test has passed', async ({ page, desk }) => {
  await desk.open();
  const steps = page.getByRole('list', { name: 'Setup steps' });
  await button(page, 'Test connection').click();
  await expect(page.getByRole('status', { name: 'Connection failed' })).toBeVisible();
  await button(page, 'Continue').click();
  await expect(steps.getByRole('button', { name: /Tutor/ })).toContainText('not working yet');
  await expect(steps).toContainText('Claude Code · opus · test failed');

  await button(page, 'Continue').click();
  await setPhrase(page, ESCAPE_PHRASE);
  await button(page, 'Continue').click();
  const manifest = page.getByRole('list', { name: 'What the desk starts with' });
  await expect(manifest).toContainText('its test failed: engineering lessons need a tutor');

  // German needs no tutor, so the desk can still be deployed.
  await button(page, 'deploy to prod').click();
  await expect(button(page, 'Today')).toHaveAttribute('aria-current', 'page');
});

test('classes that a restore brought before the setup wait for the tutor chosen there', async ({
  page,
  desk,
}) => {
  // A desk never set up has classes only from a restore.
  await enrol(desk, 'linux-bash');
  await desk.open();
  await expect(page.getByRole('note')).toContainText(
    'Your restored classes (Linux Bash) wait for the tutor you choose here',
  );
});

test('the escape phrase that a restore brought before the setup is the one its Recovery step offers', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  // A profile set up on another desk, with a phrase of its own, comes to a desk never set up.
  const restored = 'The phrase I chose on my old desk and still remember, word for word';
  await desk.call('complete_setup', { input: { escape_phrase: restored } });
  const { path } = await desk.call('export_profile');
  const database = desk.sandbox.openDatabase();
  database.exec("DELETE FROM config WHERE key IN ('onboarded', 'escape_phrase')");
  database.close();
  await desk.restart();
  const document = readFileSync(path, 'utf8');
  await desk.call('import_profile', {
    document,
    take: { programs: false, search: false, spending: false },
  });
  expect((await desk.call('get_app_state')).onboarded).toBe(false);

  await desk.open();
  await button(page, 'Continue').click();
  await button(page, 'Continue').click();
  await expect(page.getByLabel('ESCAPE_PHRASE')).toHaveValue(restored);
  await expect(page.getByRole('note')).toContainText(
    'The profile you imported brought its escape phrase, and it stands as shown below.',
  );
  await page.getByLabel('Repeat the escape phrase').fill(restored);
  await button(page, 'Continue').click();
  await button(page, 'deploy to prod').click();
  await expect(button(page, 'Today')).toHaveAttribute('aria-current', 'page');
  expect(await desk.call('get_escape_phrase')).toBe(restored);
});

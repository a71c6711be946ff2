import type { ServerResponse } from 'node:http';
import type { Locator, Page } from '@playwright/test';
import { startKeyring } from './support/keyring';
import {
  choose,
  expect,
  expectAccessible,
  finishSetup,
  openSettings,
  placeNamed,
  pong,
  test,
  Tutor,
  type Desk,
} from './support';

test('a failed connection test says why, and a choice counts only once applied', async ({
  page,
  desk,
}) => {
  new Tutor(desk).fail('connection', 'Not logged in');
  await desk.call('save_runner_configuration', {
    configuration: { runner: 'claude-cli', models: ['opus', 'haiku'], custom_command: '' },
  });
  await openSettings(page, desk);
  await expect(page.getByRole('button', { name: 'Test connection' })).toBeEnabled();
  await page.getByRole('button', { name: 'Test connection' }).press('Enter');
  const failure = page.getByRole('status', { name: 'Connection failed' });
  await expect(failure).toContainText('Claude Code · opus');
  await expect(page.getByRole('button', { name: 'Test connection' })).toBeFocused();
  await expectAccessible(page);

  await choose(page.getByRole('combobox', { name: 'Model' }), 'haiku');
  await expect(failure).toBeHidden();
  await expect(page.getByText('selection not applied yet')).toBeVisible();
  expect((await desk.call('get_app_state')).model).toBe('opus');
  await page.getByRole('button', { name: 'Use for study' }).click();
  await expect(page.getByRole('button', { name: 'Active tutor saved ✓' })).toBeVisible();
  await expect(page.getByText('applied · Claude Code / haiku')).toBeVisible();
  expect((await desk.call('get_app_state')).model).toBe('haiku');

  await page.getByRole('button', { name: 'Optional fallback' }).click();
  await choose(page.getByRole('combobox', { name: 'Fallback runner' }), 'Codex');
  await page.getByRole('button', { name: 'Save fallback' }).click();
  await expect(page.getByText('Fallback saved.')).toBeVisible();
  expect((await desk.call('get_agent_policy')).fallback_agent).toBe('codex');
  await expectAccessible(page);
  await choose(page.getByRole('combobox', { name: 'Fallback runner' }), 'No fallback');
  await page.getByRole('button', { name: 'Save fallback' }).click();
  await expect(page.getByText('Fallback disabled.')).toBeVisible();
  expect((await desk.call('get_agent_policy')).fallback_agent).toBeNull();
});

/** Opens the OpenRouter provider in the library and saves a key for it. */
async function saveOpenRouterKey(library: Locator): Promise<void> {
  const press = (name: string | RegExp) => library.getByRole('button', { name }).click();
  await press('Configure');
  await press('API providers');
  await press(/^OpenRouter/);
  await press('Add API key');
  await library.getByLabel('OpenRouter API key').fill('sk-for-the-test');
  await press('Save key');
}

// At a desktop's first log-in its keyring asks for a new password in a window of its own: the key
// waits for the learner's answer, half a minute later, and the page says meanwhile who is asking.
test('a key waits while a new keyring asks for its password, and is kept once it is answered', async ({
  page,
  desk,
}) => {
  test.skip(process.platform !== 'linux', 'The asking keyring is a Linux one.');
  test.setTimeout(120_000);
  const stop = await startKeyring(desk.sandbox, { answersAfterSeconds: 30 });
  try {
    await openSettings(page, desk);
    const library = page.getByRole('region', { name: 'runner-library' });
    await saveOpenRouterKey(library);
    const asking = library.getByRole('status').filter({ hasText: 'Waiting for' });
    await expect(asking).toHaveText(
      "Waiting for the desktop's secret service, which asks for its password in a window of its " +
        'own. The key is kept once you answer there.',
    );
    // Past the time that a keyring which does not ask is given, it still waits for the learner.
    await page.waitForTimeout(12_000);
    await expect(asking).toBeVisible();
    await expect(library).toContainText('Provider key saved.', { timeout: 40_000 });
    await expect(asking).toHaveCount(0);
  } finally {
    await stop();
  }
});

test('a hosted provider gets its key and a shortlist, and becomes the tutor', async ({
  page,
  desk,
  service,
  keyring,
}) => {
  void keyring;
  desk.sandbox.env.VELLACORD_OPENROUTER_ORIGIN = service.origin;
  const listing = (id: string, price: string) => ({
    id,
    name: id,
    pricing: { prompt: price, completion: price },
  });
  service.on('/api/v1/models', () => ({
    data: [
      listing('acme/tiny:free', '0'),
      ...Array.from({ length: 13 }, (_, size) => listing(`acme/large-${size}`, '0.000003')),
    ],
  }));
  service.on('/api/v1/chat/completions', () => pong());
  await openSettings(page, desk);
  const library = page.getByRole('region', { name: 'runner-library' });
  const press = (name: string | RegExp) => library.getByRole('button', { name }).click();
  const shortlist = library.getByRole('list', { name: 'shortlist' });

  await saveOpenRouterKey(library);
  await expect(library).toContainText('Provider key saved.');
  await expect(library).toContainText("Kept in the desktop's secret service");

  await expect(library).toContainText('2 models · 1–2');
  await press('Free models only');
  await press('Next model page');
  await expect(library).toContainText('15 models · 13–15');
  await library.getByLabel('Search model catalogue').fill('12 ACME');
  await press(/large-12.*\$3\.00 \/ \$3\.00/);
  await library.getByLabel('Search model catalogue').clear();
  await expectAccessible(page);

  await press('Groq API');
  await expect(library).toContainText('NEEDS KEY');
  await press(/^OpenRouter/);
  await expect(shortlist).toContainText('acme/large-12');
  await press('Save runner setup');
  await expect(library).toContainText(
    'Runner setup saved. Select it in the active tutor box when you are ready.',
  );

  await choose(page.getByRole('combobox', { name: 'Runner' }), 'OpenRouter');
  await choose(page.getByRole('combobox', { name: 'Model' }), 'acme/large-12');
  await page.getByRole('button', { name: 'Test connection' }).click();
  await expect(page.getByRole('status', { name: 'Connection works' })).toBeVisible();
  expect(service.asked.at(-1)?.headers.authorization).toBe('Bearer sk-for-the-test');

  // The question starts on keeping the key: Enter at once changes nothing.
  const clear = page.getByRole('alertdialog', { name: 'Clear the saved OpenRouter key?' });
  await press('Clear saved key');
  await expect(clear.getByRole('button', { name: 'Keep key' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(clear).toBeHidden();
  await press('Clear saved key');
  await clear.getByRole('button', { name: 'Clear key' }).click();
  await expect(page.getByRole('list', { name: 'What this runner offers' })).toContainText(
    'setup needed',
  );
});

test('a local model is downloaded, shortlisted, tested and removed', async ({
  page,
  desk,
  service,
}) => {
  desk.sandbox.env.OLLAMA_URL = service.origin;
  const models = [{ name: 'nomic-embed-text:latest', size: 274_000_000 }];
  service.on('/api/version', () => ({ version: '0.9.0' }));
  service.on('/api/tags', () => ({ models }));
  service.on('/api/show', () => ({ capabilities: ['completion'] }));
  service.on('/api/delete', () => models.pop());
  service.on('/v1/chat/completions', () => pong());
  const download = new Promise<ServerResponse>((begun) =>
    service.on('/api/pull', (_, response) => {
      response.write('{"status":"pulling weights","total":200,"completed":80}\n');
      begun(response);
    }),
  );
  await openSettings(page, desk);
  const library = page.getByRole('region', { name: 'runner-library' });
  const row = (name: string) => library.getByRole('listitem').filter({ hasText: name });
  await library.getByRole('button', { name: 'Configure' }).click();
  await library.getByRole('button', { name: 'Local models' }).click();
  await expect(
    row('not a local chat model').getByRole('button', { name: '+ Shortlist' }),
  ).toBeDisabled();

  await library.getByRole('tab', { name: 'Browse models' }).click();
  await library.getByRole('button', { name: 'Fits this machine' }).click();
  await expectAccessible(page);
  await row('Qwen 2.5 3B').getByRole('button', { name: 'Download', exact: true }).click();
  await expect(library).toContainText('pulling weights · 40%');
  models.push({ name: 'qwen2.5:3b', size: 2_019_393_189 });
  (await download).end('{"status":"success"}\n');

  await library.getByRole('tab', { name: 'Installed 2' }).click();
  const qwen = row('qwen2.5:3b');
  await qwen.getByRole('button', { name: '+ Shortlist' }).click();
  await library.getByRole('button', { name: 'Save runner setup' }).click();
  await expect(library).toContainText('Runner setup saved.');
  expect((await desk.call('get_runner_configuration', { runner: 'ollama' })).models).toContain(
    'qwen2.5:3b',
  );

  await qwen.getByRole('button', { name: 'Manage' }).click();
  await qwen.getByRole('button', { name: 'Test response' }).click();
  await expect(qwen.getByRole('status')).toHaveText('Connection and selected model verified.');
  await qwen.getByRole('button', { name: 'Remove weights' }).click();
  await expect(qwen.getByRole('button', { name: 'Keep it' })).toBeFocused();
  await expectAccessible(page);
  expect(models).toHaveLength(2);
  await qwen.getByRole('button', { name: 'Remove model' }).click();
  await expect(library).toContainText('Removed qwen2.5:3b.');
  await expect(qwen).toBeHidden();
});

/**
 * A desk whose custom command was saved and selected with a typo, open at the tutor's settings:
 * the command as it should be, the typo, its field and the way back to these settings.
 */
async function typoSaved(page: Page, desk: Desk) {
  const command = desk.sandbox.installProgram('my-agent', '#!/bin/sh\necho pong\n');
  await finishSetup(desk);
  const typo = `${command}x`;
  await desk.call('save_runner_configuration', {
    configuration: { runner: 'custom-cli', models: [], custom_command: typo },
  });
  await desk.call('select_runner', { agent: 'custom', model: 'default', customBin: typo });
  await desk.open();
  const tutorSettings = async () => {
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('tab', { name: /^Tutor/ }).click();
    await page.getByRole('button', { name: 'Configure' }).click();
  };
  await tutorSettings();
  return {
    command,
    typo,
    field: page.getByLabel('Custom command', { exact: true }),
    tutorSettings,
  };
}

test('a runner setup holds the page while it differs from what is saved and its mark can be seen', async ({
  page,
  desk,
}) => {
  const { command, typo, field, tutorSettings } = await typoSaved(page, desk);
  const mark = page.getByText('runner setup not saved yet').filter({ visible: true });
  await expect.poll(() => placeNamed(page)).toBe('#settings');
  await field.fill(command);
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');

  // Typed back as it is saved, the setup differs in nothing.
  await field.fill(`${typo}x`);
  await field.fill(typo);
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  // Closed, the library says so on its card; on another screen it holds nothing.
  await field.fill(command);
  await page.getByRole('button', { name: 'Close library' }).click();
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await expect(page.getByRole('button', { name: 'Today' })).toHaveAttribute('aria-current', 'page');
  await expect.poll(() => placeNamed(page)).toBe('#today');

  await tutorSettings();
  await expect(field).toHaveValue(command);
  await expect.poll(() => placeNamed(page)).toBe('');
  await page.getByRole('button', { name: 'Save runner setup' }).click();
  await expect(page.getByText('Runner setup saved.', { exact: true })).toBeVisible();
  // Saved in the library, the command is still not the active tutor's, and says so.
  await expect(page.getByText('selection not applied yet')).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await page.getByRole('button', { name: 'Use for study' }).click();
  await expect(page.getByText('selection not applied yet')).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');
});

test('a page with a tutor chosen and not applied is kept until it is applied or put back', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk);
  const runner = page.getByRole('combobox', { name: 'Runner' });
  const notApplied = page.getByText('selection not applied yet');
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await choose(runner, 'Codex');
  await expect(notApplied).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await choose(runner, 'Claude Code');
  await expect(notApplied).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await choose(runner, 'Codex');
  await expect.poll(() => placeNamed(page)).toBe('');
  await page.getByRole('button', { name: 'Use for study' }).click();
  await expect(notApplied).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');
});

test('a fallback chosen and not saved holds the page until it is saved or put back', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk);
  await page.getByRole('button', { name: 'Optional fallback' }).click();
  const fallback = page.getByRole('combobox', { name: 'Fallback runner' });
  const mark = page.getByText('fallback not saved yet');
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await choose(fallback, 'Codex');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await choose(fallback, 'No fallback');
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await choose(fallback, 'Codex');
  await page.getByRole('button', { name: 'Save fallback' }).click();
  await expect(page.getByText('Fallback saved.')).toBeVisible();
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  // A runner chosen away and back takes the stored model again, not its own: nothing to save.
  const policy = await desk.call('get_agent_policy');
  await desk.call('set_agent_policy', { policy: { ...policy, fallback_model: 'gpt-5.5' } });
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('button', { name: 'Optional fallback' }).click();
  await expect(mark).toBeHidden();
  await choose(fallback, 'Claude Code');
  await expect(mark).toBeVisible();
  await choose(fallback, 'Codex');
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');
});

test('a corrected command is what its test runs, and waits unsaved until it is saved', async ({
  page,
  desk,
}) => {
  const { command, typo, field, tutorSettings } = await typoSaved(page, desk);
  await expect(field).toHaveValue(typo);
  await field.fill(command);
  await expect(page.getByText('runner setup not saved yet')).toBeVisible();
  await page.getByRole('button', { name: 'Test connection' }).click();
  await expect(page.getByRole('status', { name: 'Connection works' })).toBeVisible();

  // Away and back, the change is still there, and still said to be unsaved.
  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await tutorSettings();
  await expect(field).toHaveValue(command);
  await expect(page.getByText('runner setup not saved yet')).toBeVisible();

  // Saved, the card says one thing: the tutor takes it once it is used for study.
  await page.getByRole('button', { name: 'Save runner setup' }).click();
  await expect(page.getByText('Runner setup saved.', { exact: true })).toBeVisible();
  await expect(page.getByText('selection not applied yet')).toBeVisible();
  await page.getByRole('button', { name: 'Use for study' }).click();
  await expect(page.getByText('applied · Custom CLI', { exact: false })).toBeVisible();
  expect((await desk.call('get_app_state')).custom_agent_bin).toBe(command);
});

test('Use for study applies the command that Test connection tried, and saves it', async ({
  page,
  desk,
}) => {
  const { command, typo, field } = await typoSaved(page, desk);
  await field.fill(command);
  await page.getByRole('button', { name: 'Test connection' }).click();
  await expect(page.getByRole('status', { name: 'Connection works' })).toBeVisible();

  await page.getByRole('button', { name: 'Use for study' }).click();
  await expect(page.getByRole('button', { name: 'Active tutor saved ✓' })).toBeVisible();
  expect((await desk.call('get_app_state')).custom_agent_bin).toBe(command);
  expect((await desk.call('get_runner_configuration', { runner: 'custom' })).custom_command).toBe(
    command,
  );
  await expect(page.getByText('runner setup not saved yet')).toBeHidden();

  // A test that passed says nothing of a command typed after it.
  await field.fill(typo);
  await expect(page.getByRole('status', { name: 'Connection works' })).toBeHidden();
  await expect(page.getByText('selection not applied yet')).toBeVisible();
});

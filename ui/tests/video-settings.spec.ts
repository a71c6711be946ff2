import { choose, expect, expectAccessible, openSettings, placeNamed, test } from './support';

test('the Usage tab says who may make videos, and keeps the video runner and budget', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Usage');
  const who = page.getByRole('region', { name: 'video-lessons' });
  await expect(who).toContainText('0 of 13 runners eligible');
  await expect(who.getByRole('article', { name: 'Claude Code' })).toContainText('refused');
  await expect(who.getByRole('region', { name: 'Refused runners' })).toContainText('Mistral API');

  const panel = page.getByRole('region', { name: 'video-runner' });
  const save = panel.getByRole('button', { name: 'save' });
  await expect(panel).toContainText('$200 left this month');
  await expect(save).toBeDisabled();
  const budget = panel.getByRole('textbox', { name: 'Monthly video budget' });
  const note = panel.locator('#video-budget-note');
  // Each budget refused says what is wrong with it, as the desk would say it.
  for (const [typed, wrong] of [
    ['119.99', 'The monthly video budget is at least $120, the cap of one chapter explainer.'],
    ['100000.01', 'The monthly video budget is at most $100,000.'],
    ['200.001', 'Write the budget in dollars, with at most two digits of cents'],
    ['2e2', 'Write the budget in dollars, with at most two digits of cents'],
  ] as const) {
    await budget.fill(typed);
    await expect(note, typed).toContainText(wrong);
    await expect(save).toBeDisabled();
  }
  await budget.fill('$ 1,250.50');
  await choose(panel.getByRole('combobox', { name: 'Video runner' }), 'Codex');
  await expect(panel.getByRole('combobox', { name: 'Model' })).toContainText('gpt-5.5');
  await expectAccessible(page);
  await save.click();
  await expect(panel.getByRole('status')).toHaveText('Saved.');
  expect(await desk.call('get_video_settings')).toMatchObject({
    settings: { runner: 'codex-cli', model: 'gpt-5.5', monthly_budget_usd: 1250.5 },
  });

  // A notice never read is read for the first time, not again.
  await expect(panel).toContainText("You haven't read the cost notice yet.");
  await expect(panel.getByRole('button', { name: /again/ })).toHaveCount(0);
  await panel.getByRole('button', { name: 'read the cost notice', exact: true }).click();
  const notice = page.getByRole('dialog');
  await expect(notice).toContainText('COST NOTICE · VERSION');
  await expectAccessible(page);
  await notice.getByRole('button', { name: 'close' }).click();
  await expect(notice).toHaveCount(0);
});

test('a video setting typed and not saved holds the page, typed back it holds none, and a correction typed while it saves stays', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Usage');
  const panel = page.getByRole('region', { name: 'video-runner' });
  const budget = panel.getByRole('textbox', { name: 'Monthly video budget' });
  const save = panel.getByRole('button', { name: 'save' });
  const mark = panel.getByText('video settings not saved yet');
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await budget.fill('2005');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await budget.fill('200.00');
  await expect(mark).toBeHidden();
  await expect(save).toBeDisabled();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  // A runner switched away and back takes the stored model, not the new one's default.
  await desk.call('set_video_settings', {
    runner: 'claude-cli',
    model: 'claude-sonnet-5-5',
    monthlyBudgetUsd: 200,
  });
  await page.getByRole('tab', { name: /^Tutor/ }).click();
  await page.getByRole('tab', { name: /^Usage/ }).click();
  const runner = panel.getByRole('combobox', { name: 'Video runner' });
  const model = panel.getByRole('combobox', { name: 'Model' });
  await expect(model).toContainText('claude-sonnet-5-5');
  await choose(runner, 'Codex');
  await expect(model).toContainText('gpt-5.5');
  await expect(mark).toBeVisible();
  await choose(runner, 'Claude Code');
  await expect(model).toContainText('claude-sonnet-5-5');
  await expect(mark).toBeHidden();
  await expect(save).toBeDisabled();

  await budget.fill('2005');
  const answer = desk.hold('set_video_settings', { answers: true });
  await save.click();
  await expect(save).toHaveAttribute('aria-disabled', 'true');
  await budget.fill('250');
  answer();
  await expect(save).not.toHaveAttribute('aria-disabled');
  expect((await desk.call('get_video_settings')).settings.monthly_budget_usd).toBe(2005);
  await expect(budget).toHaveValue('250');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
});

import {
  arrangeClass,
  choose,
  enrol,
  expect,
  expectAccessible,
  goTo,
  openClass,
  SMALLEST_WINDOW,
  test,
  Tutor,
} from './support';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

test('classes are found, filtered and browsed, and each keeps its tab', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await enrol(desk, 'german');
  await desk.open();
  await openClass(page, 'System Design', 'Schedule');
  const rows = page.getByRole('navigation', { name: 'Choose a class' }).getByRole('button');

  await choose(page.getByRole('combobox', { name: 'Show classes' }), 'Paused');
  await expect(rows).toHaveText([/German\s+Inactive/]);
  await choose(page.getByRole('combobox', { name: 'Show classes' }), 'Active');
  await expect(rows).toHaveText([/System Design\s+Study time due/]);
  await page.getByLabel('Search classes').fill('DEUTSCH  german');
  await page.getByRole('button', { name: 'Clear filters' }).click();
  await expect(page.getByLabel('Search classes')).toBeFocused();
  await page.keyboard.type('DEUTSCH  german');
  await expect(rows).toHaveText([/German/]);
  await page.getByRole('button', { name: 'Clear class search' }).click();

  await rows.first().press('ArrowUp');
  await expect(rows.last()).toBeFocused();
  await expect(rows.last()).toHaveAttribute('aria-current', 'true');
  await rows.filter({ hasText: 'German' }).click();
  const tab = page.getByRole('tablist', { name: 'sections' }).getByRole('tab', { selected: true });
  await expect(tab).toHaveText('Overview');
  await rows.filter({ hasText: 'System Design' }).click();
  await expect(tab).toContainText('Schedule');

  await goTo(page, 'Today');
  await goTo(page, 'Classes');
  await expect(tab).toContainText('Schedule');
  await page.setViewportSize(SMALLEST_WINDOW);
  await expectAccessible(page);
});

test('class settings are saved, and a draft outlives a change made elsewhere', async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Settings');
  const stored = async () =>
    (await desk.call('get_app_state')).classroom_programs.find((c) => c.subject_id === 'german')!;
  await expect(view.getByText('210 min · 7 sessions')).toBeVisible();
  await expect(view.getByRole('button', { name: 'Save settings' })).toBeDisabled();

  await choose(page.getByRole('combobox', { name: 'Target level' }), 'B2');
  await desk.call('configure_classroom_program', {
    input: {
      subject_id: 'german',
      enabled: true,
      agent: 'claude',
      model: 'haiku',
      session_minutes: 30,
    },
  });
  await expect(view.getByText('Saved settings changed while this draft was open.')).toBeVisible();
  await expect(view.getByRole('combobox', { name: 'Target level' })).toHaveText('B2');
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Load saved settings' }).click();
  await expect(view.getByRole('combobox', { name: 'Target level' })).toHaveText('A2');

  await choose(page.getByRole('combobox', { name: 'Target level' }), 'B1');
  await view.getByRole('button', { name: /^FIRM\b/ }).click();
  await view.getByRole('button', { name: 'Save settings' }).click();
  await expect(view.getByText('Class settings saved')).toBeVisible();
  await expect(view.getByText('Unsaved enforcement change')).toBeVisible();
  await view.getByRole('button', { name: 'Save enforcement' }).click();
  await expect(view.getByText('Enforcement saved')).toBeVisible();
  expect(await stored()).toMatchObject({
    enabled: true,
    model: 'haiku',
    focus_policy: 'focused',
    language_progress: { target_level: 'B1' },
  });

  const unenrolled = await openClass(page, 'System Design', 'Settings');
  await unenrolled.getByRole('button', { name: 'HARD' }).click();
  await unenrolled.getByRole('button', { name: 'Save enforcement' }).click();
  await expect(unenrolled.getByRole('alert')).toContainText("Choose this class's starting point");
  await expect(unenrolled.getByRole('button', { name: 'HARD', pressed: true })).toBeVisible();
});

test('a preparation that failed is offered again, and can be discarded', async ({ page, desk }) => {
  new Tutor(desk).fail('lesson', 'The tutor is asleep.');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  await view.getByRole('button', { name: 'Learn now' }).click();

  await expect(view.getByRole('button', { name: 'Retry preparation' })).toBeEnabled();
  await expect(view.getByText('Lesson preparation did not finish')).toBeVisible();
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Discard lesson' }).click();
  await expect(view.getByRole('button', { name: 'Learn now' })).toBeEnabled();
});

import {
  activate,
  addStudyTime,
  arrangeClass,
  enrol,
  expect,
  expectAccessible,
  finishSetup,
  test,
} from './support';

test('the panel follows the desk, and pauses its appointments', async ({ page, context, desk }) => {
  desk.flags.push('--debug-day');
  await finishSetup(desk);
  await desk.open();
  const panel = await context.newPage();
  await desk.open('/tray', panel);
  await expect(panel.getByRole('heading', { level: 1 })).toHaveText('Reva: Idle');

  await arrangeClass(desk, 'german');
  await expect(panel.getByRole('heading', { level: 1 })).toHaveText('Reva: On track');
  await expect(panel.getByRole('region', { name: 'TODAY' })).toContainText(/09:00\s+German/);
  await expect(panel.getByRole('list', { name: 'Reva at a glance' })).toContainText(
    'opus · 1 active class',
  );
  await expectAccessible(panel);

  await panel.getByRole('button', { name: 'Pause' }).click();
  await expect(panel.getByRole('heading', { level: 1 })).toHaveText('Reva: Paused');
  await expect(page.getByRole('button', { name: 'Resume appointments' })).toBeVisible();

  await panel.getByRole('button', { name: 'Open settings' }).click();
  await expect(page.locator('nav [aria-current=page]')).toContainText('Settings');
});

test('before the setup the panel names no tutor and says that the classes wait for it', async ({
  context,
  desk,
}, info) => {
  // Classes as a restore brings them to a desk never set up, one of them due at once.
  desk.flags.push('--debug-day');
  for (const [course, hour] of [
    ['linux-bash', 9],
    ['german', 11],
  ] as const) {
    await enrol(desk, course);
    await addStudyTime(desk, course, { hour });
    await activate(desk, course);
  }
  const panel = await context.newPage();
  await desk.open('/tray', panel);
  await expect(panel.getByRole('heading', { level: 1 })).toHaveText('Reva: Not set up');
  await expect(panel.getByText('Your classes wait for the setup.')).toBeVisible();
  const glance = panel.getByRole('list', { name: 'Reva at a glance' });
  await expect(glance).toContainText(/Tutor\s*Not chosen\s*the tutor you choose at the setup/);
  await expect(glance).toContainText(/Next class\s*None\s*waits for the setup/);
  for (const unchosen of ['Claude Code', 'claude', 'opus', 'due now', 'still rings', 'On track']) {
    await expect(panel.locator('body')).not.toContainText(unchosen);
  }
  await panel.screenshot({ path: info.outputPath('panel-before-setup.png') });
});

test('lessons done at will keep no appointment, and the panel says the desk still rings', async ({
  context,
  desk,
}) => {
  await arrangeClass(desk, 'german', {}, { hour: 23, minute: 59 });
  // Two lessons finished today at will, as an earlier build stored them: no study time took them.
  const db = desk.sandbox.openDatabase();
  const insert = db.prepare(`
    INSERT INTO classroom_sessions
      (subject_id, session_date, title, status, score, payload_json, prompt_version, started_at)
    VALUES ('german', date('now'), ?, 'completed', 0.8, '{}', 'v1', '')`);
  for (const title of ['Greetings', 'Numbers']) insert.run(title);
  db.close();

  const panel = await context.newPage();
  await desk.open('/tray', panel);
  await expect(panel.getByRole('list', { name: 'Reva at a glance' })).toContainText(
    /Today 0\/1\s*2 done early · still rings 23:59/,
  );
  await expect(panel.getByRole('region', { name: 'TODAY' })).toContainText(/23:59\s+German/);
});

test('a study time moved behind the clock is no skip, on Today nor in the panel', async ({
  page,
  context,
  desk,
}) => {
  await arrangeClass(desk, 'german', {}, { hour: 23, minute: 59 });
  const [slot] = (await desk.call('get_app_state')).classroom_slots;
  const { id, subject_id, weekdays } = slot!;
  await desk.call('upsert_classroom_slot', {
    input: { id, subject_id, weekdays, hour: 0, minute: 0, enabled: true },
  });

  const panel = await context.newPage();
  await desk.open('/tray', panel);
  await expect(panel.getByRole('list', { name: 'Reva at a glance' })).toContainText(
    /Today 0\/0\s*nothing scheduled/,
  );
  await expect(panel.getByRole('region', { name: 'TODAY' })).toBeHidden();
  await desk.open('/', page);
  await expect(page.getByRole('heading', { name: 'Next class on the way' })).toBeVisible();
  await expect(page.getByText('skipped')).toBeHidden();
});

test('a cover loses its traffic while the load balancer is down', async ({ page, desk }) => {
  await desk.open('/blanker');
  await expect(page.getByText('breaker: closed')).toBeVisible();

  await page.getByRole('button', { name: 'load-balancer' }).click();
  await expect(page.getByText('CIRCUIT BREAKER OPEN · failing fast')).toBeVisible();
  await expect(page.getByText(/DLQ: [1-9]/)).toBeVisible();
  await expectAccessible(page);

  await expect(page.getByRole('button', { name: 'load-balancer' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByText('breaker: closed')).toBeVisible();
});

test('the panel comes in place, so that a press aimed at Quit as it appears lands on it', async ({
  context,
  desk,
}) => {
  const panel = await context.newPage();
  await panel.emulateMedia({ reducedMotion: 'no-preference' });
  await panel.addInitScript(() => {
    const tops: number[] = [];
    (window as unknown as { quitTops: number[] }).quitTops = tops;
    const follow = () => {
      const quit = document.querySelector('button[aria-label="Quit Vellacord Reva"]');
      // From the first frame that shows how the desk stands.
      const read = document.querySelector('h1 span')?.textContent !== '…';
      if (quit && read) tops.push(quit.getBoundingClientRect().top);
      if (tops.length < 40) requestAnimationFrame(follow);
    };
    requestAnimationFrame(follow);
  });
  await desk.open('/tray', panel);
  await expect
    .poll(() => panel.evaluate(() => (window as unknown as { quitTops: number[] }).quitTops.length))
    .toBe(40);
  const tops = await panel.evaluate(() => (window as unknown as { quitTops: number[] }).quitTops);
  expect(new Set(tops).size, `Quit stood at ${[...new Set(tops)].join(', ')}`).toBe(1);
});

import {
  arrangeClass,
  expect,
  expectAccessible,
  finishSetup,
  test,
  toastCovers,
  Tutor,
  underToast,
} from './support';

test('a preparation is followed live, and then read back', async ({ page, desk }) => {
  desk.flags.push('--debug-day');
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await page.getByRole('button', { name: 'Logs' }).click();
  const runs = page.getByRole('region', { name: 'Preparation runs' });
  const lines = page.getByRole('region', { name: 'Log lines' });
  await expect(runs).toContainText('No runs yet.');

  const start = desk.call('start_classroom_session', { subjectId: 'system-design' });
  await expect(runs.getByRole('button', { name: /Live tail/ })).toContainText(
    'System Design · preparing a lesson',
  );
  await expect(lines).toContainText('system-design');
  await expectAccessible(page);

  tutor.release('lesson');
  await start;
  await runs.getByRole('button', { name: /lines · ready/ }).click();
  await expect(lines.getByRole('heading')).toHaveText('RUN · System Design · ready');
  await expect(lines.getByRole('switch', { name: 'follow' })).not.toBeChecked();

  await runs.getByRole('button', { name: /Live tail/ }).click();
  await expect(lines.getByRole('switch', { name: 'follow' })).toBeChecked();
  await expect(lines.locator('time').last()).toBeInViewport();
});

test('the first uncaught error stays on screen, and all reach the log', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();
  await expect(page.getByRole('navigation')).toBeVisible();

  await page.evaluate(() => {
    for (const message of [`first ${'long '.repeat(50)}`, 'second']) {
      // As WebKit writes it, without the message.
      const error = Object.assign(new Error(message), { stack: 'draw@desk://localhost/app.js:1' });
      window.dispatchEvent(new ErrorEvent('error', { error, message }));
    }
  });
  const toast = page.getByRole('alert');
  await expect(toast).toContainText(/^Something broke in the desk: Error: first long .*…/);
  await expectAccessible(page);

  await toast.getByRole('button', { name: 'Open logs' }).click();
  await expect(toast).toBeHidden();
  await expect(page.getByRole('region', { name: 'Log lines' })).toContainText(
    /Error: first[^]*Error: second\s+draw@desk/,
  );
});

test('a toast leaves the log free, where its new lines arrive', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();
  await page.getByRole('button', { name: 'Logs' }).click();
  await page.evaluate(() => {
    const why = 'the page could not read what the desk sent it back';
    for (let line = 1; line <= 40; line++)
      window.dispatchEvent(new ErrorEvent('error', { message: `broken ${line}: ${why}` }));
  });
  await expect(page.getByRole('alert')).toContainText('broken 1');
  const lines = page.getByRole('region', { name: 'Log lines' }).getByRole('group');
  await expect(lines).toContainText('broken 40');
  await expect.poll(() => toastCovers(page, lines)).toBe('free');
  expect(await underToast(page)).toEqual([]);
});

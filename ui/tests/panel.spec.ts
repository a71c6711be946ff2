import { arrangeClass, expect, expectAccessible, finishSetup, test } from './support';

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

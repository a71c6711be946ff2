import { expect, expectAccessible, ORIGIN, test } from './support';

test('the splash page has its fonts, and stands still for reduced motion', async ({ page }) => {
  const animations = () => page.evaluate(() => document.getAnimations().length);
  await page.goto(`${ORIGIN}/splashscreen`);

  await expect(page.getByRole('main', { name: 'Vellacord Reva is starting' })).toBeVisible();
  expect(await page.evaluate(async () => (await document.fonts.load('36px Fraunces')).length)).toBe(
    1,
  );
  expect(await animations()).toBe(0);
  await expectAccessible(page);

  await page.emulateMedia({ reducedMotion: 'no-preference' });
  await expect.poll(animations).toBeGreaterThan(0);
});

test('an unknown route shows the error page, not a blank window', async ({ page }) => {
  await page.goto(`${ORIGIN}/no/such/screen`);

  await expect(page.getByRole('heading', { level: 1 })).toHaveText('404');
});

test('the start page is the main desk under its file name too', async ({ page }) => {
  await page.goto(`${ORIGIN}/index.html`);

  await expect(page.locator('#app-root')).toBeVisible();
});

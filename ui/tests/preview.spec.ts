import { expect, test, type Page } from '@playwright/test';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';

// Each build opened as a plain web page: no desk bridge is put into the window.
const PREVIEW = resolve(import.meta.dirname, '../build-preview');
const DESK = resolve(import.meta.dirname, '../build');
const ORIGIN = 'http://preview.localhost';

function assetFor(build: string, path: string): string {
  const found = [path, `${path}.html`, 'index.html']
    .map((name) => join(build, name))
    .find((file) => statSync(file, { throwIfNoEntry: false })?.isFile());
  if (!found)
    throw new Error(`${build} is not built. Run "npm run build:preview" and "npm run build".`);
  return found;
}

async function open(page: Page, query: string, build = PREVIEW) {
  const uncaught: string[] = [];
  page.on('pageerror', (failure) => uncaught.push(String(failure)));
  await page.context().route('**', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) return route.abort();
    return route.fulfill({ path: assetFor(build, url.pathname) });
  });
  await page.goto(`${ORIGIN}/${query}`);
  return uncaught;
}

function filesOf(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .map((name) => join(folder, name))
    .filter((file) => statSync(file).isFile());
}

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

const PHRASE = 'I choose to leave this lesson early and I accept the missed day';

test('a learner sets the preview up, reaches Today and opens a lesson of a class', async ({
  page,
}) => {
  const uncaught = await open(page, '?setup&classDue');
  await expect(
    page.getByRole('heading', { name: 'Bootstrap your training cluster' }),
  ).toBeVisible();
  await button(page, 'Continue').click();
  await button(page, 'Continue').click();
  await page.getByLabel('ESCAPE_PHRASE').fill(PHRASE);
  await page.getByLabel('Repeat the escape phrase').fill(PHRASE);
  await button(page, 'Continue').click();
  await button(page, 'deploy to prod').click();

  await expect(button(page, 'Today')).toHaveAttribute('aria-current', 'page');
  await expect(page.getByText('1 class appointment is due now.')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('today.png') });

  await button(page, 'Classes').click();
  await expect(page.getByRole('heading', { name: 'System Design', exact: true })).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('class.png') });
  await page.getByRole('button', { name: 'Learn now' }).click();

  await expect(page.getByRole('heading', { name: 'Why this matters' })).toBeVisible();
  await expect(page.getByText('Caching strategies: write-through').first()).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('lesson.png') });
  expect(uncaught).toEqual([]);
});

test("the desk's own build holds no preview, and without its bridge says it is not in the desk", async ({
  page,
}) => {
  const scripts = filesOf(DESK).filter((file) => /\.(js|html)$/.test(file));
  const holding = scripts.filter((file) =>
    readFileSync(file, 'utf8').includes('vellacord:preview:'),
  );
  expect(holding).toEqual([]);
  expect(
    filesOf(PREVIEW).some((file) => readFileSync(file, 'utf8').includes('vellacord:preview:')),
  ).toBe(true);

  await open(page, '', DESK);
  await expect(page.getByText('This page is not running inside the desk.').first()).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Bootstrap your training cluster' })).toHaveCount(
    0,
  );
});

test('a take paused at its cap offers the form that raises the cap', async ({ page }) => {
  test.skip(
    !existsSync(resolve(import.meta.dirname, '../src/lib/video/studio')),
    'The video studio is not part of this interface yet.',
  );
  const uncaught = await open(page, '?classDue&video=paused-cap');
  await button(page, 'Classes').click();
  await page.getByRole('tab', { name: /Lessons/ }).click();
  await page.getByRole('button', { name: /^video: paused:/ }).click();

  await expect(
    page.getByText('This take reached its cap of $4.00. Raise the cap to go on.'),
  ).toBeVisible();
  const cap = page.getByLabel('New cap for every take of this video');
  await expect(cap).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('raise.png') });
  await cap.fill('6');
  await button(page, 'Raise the cap and resume').click();
  await expect(page.getByText('This take reached its cap')).toHaveCount(0);
  expect(uncaught).toEqual([]);
});

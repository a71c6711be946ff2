import { existsSync } from 'node:fs';
import {
  arrangeClass,
  expect,
  finishSetup,
  openClass,
  SMALLEST_WINDOW,
  test,
  Tutor,
  underToast,
} from './support';
import { publishOwnClass } from './support/own-class';

test('an own class shows its version and writes its class file', async ({ page, desk }) => {
  new Tutor(desk);
  await finishSetup(desk);
  const courseId = await publishOwnClass(desk);
  await arrangeClass(desk, courseId);
  await desk.open();

  const view = await openClass(page, 'Rust', 'Curriculum');
  await expect(view.locator('header').first()).toContainText('RS custom · v1');
  const tools = view.getByRole('region', { name: 'Your own class' });
  await expect(tools).toContainText('YOUR OWN CLASS · VERSION 1');

  await tools.getByRole('button', { name: 'Export class file' }).click();
  await expect(page.getByText('Class file written: Rust.vellacord-class.json')).toBeVisible();
  const { path } = await desk.call('export_custom_course', { id: courseId });
  expect(path).toMatch(/Rust-2\.vellacord-class\.json$/);
  expect(existsSync(path.replace(/-2(\.vellacord-class\.json)$/, '$1'))).toBe(true);

  await tools.getByRole('button', { name: 'Edit curriculum' }).click();
  await expect(page.getByRole('region', { name: 'Class builder' })).toBeVisible();
  await expect(view).toBeHidden();
});

test('a built-in class has no own-class tools', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design', 'Curriculum');
  await expect(view.getByRole('region', { name: 'Your own class' })).toHaveCount(0);
  await expect(view.locator('header').first()).not.toContainText('custom');
});

test("the class tools' refusal lies over none of the builder, and goes once the export works", async ({
  page,
  desk,
}, info) => {
  new Tutor(desk);
  await finishSetup(desk);
  const courseId = await publishOwnClass(desk);
  await arrangeClass(desk, courseId);
  await desk.open();
  const view = await openClass(page, 'Rust', 'Curriculum');
  const tools = view.getByRole('region', { name: 'Your own class' });
  desk.refuse('export_custom_course', 'The folder for exports cannot be written.');
  await tools.getByRole('button', { name: 'Export class file' }).click();
  const toast = page.getByRole('alert').filter({ hasText: 'cannot be written' });
  await expect(toast).toBeVisible();

  await tools.getByRole('button', { name: 'Edit curriculum' }).click();
  const builder = page.getByRole('region', { name: 'Class builder' });
  await builder
    .getByRole('list', { name: 'Builder steps' })
    .getByRole('button', { name: /Publish/ })
    .click();
  const publish = builder.getByRole('button', { name: 'Publish v2' });
  for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
    await page.setViewportSize(size);
    await publish.scrollIntoViewIfNeeded();
    await page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await underToast(page), `${size.width}×${size.height}`).toEqual([]);
    await page.screenshot({ path: info.outputPath(`builder-${size.width}.png`) });
    // Nor as the builder scrolls under it.
    await builder.evaluate((frame) => frame.scrollBy(0, -200));
    await page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await underToast(page)).toEqual([]);
  }

  desk.refuse('export_custom_course', null);
  await builder.getByRole('button', { name: 'Close' }).click();
  await tools.getByRole('button', { name: 'Export class file' }).click();
  await expect(page.getByText(/^Class file written/)).toBeVisible();
  await expect(toast).toBeHidden();
});

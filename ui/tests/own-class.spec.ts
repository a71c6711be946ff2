import { existsSync } from 'node:fs';
import { arrangeClass, expect, openClass, test, Tutor } from './support';
import { publishOwnClass } from './support/own-class';

test('an own class shows its version and writes its class file', async ({ page, desk }) => {
  new Tutor(desk);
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

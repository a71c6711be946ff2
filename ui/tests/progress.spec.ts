import {
  arrangeClass,
  choose,
  expect,
  expectAccessible,
  finishSetup,
  goTo,
  openClass,
  SMALLEST_WINDOW,
  test,
  Tutor,
  type Desk,
} from './support';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

/** Whether the element is what a click at its centre reaches. */
function isTopmost(element: Element): boolean {
  const { left, top, width, height } = element.getBoundingClientRect();
  return element.contains(document.elementFromPoint(left + width / 2, top + height / 2));
}

/** One lesson a day up to yesterday, as an earlier build stored them. Every fifth was skipped. */
function addEarlierLessons({ sandbox }: Desk, count: number): void {
  const db = sandbox.openDatabase();
  const insert = db.prepare(`
    INSERT INTO classroom_sessions
      (subject_id, session_date, title, status, score, payload_json, prompt_version, started_at)
    VALUES ('javascript', date('now', ?), ?, ?, ?, ?, 'v1', '')`);
  for (let number = 1; number <= count; number++) {
    const [status, score] = number % 5 === 0 ? ['skipped', null] : ['completed', 0.666];
    const markdown = `## Scope\n\nA closure keeps \`count${number}\` alive.`;
    insert.run(
      `-${number} days`,
      `Closures ${number}`,
      status,
      score,
      JSON.stringify({ markdown }),
    );
  }
  db.close();
}

test('an empty record leads to the classes', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();
  await goTo(page, 'Progress');
  await expect(page.getByText('Your learning record starts here')).toBeVisible();
  await expectAccessible(page);
  await page.getByRole('button', { name: 'Explore classes' }).click();
  await expect(page.getByRole('heading', { name: 'Classes', level: 1 })).toBeVisible();
});

test('the history pager keeps the keyboard while the next page comes', async ({ page, desk }) => {
  await arrangeClass(desk, 'german');
  addEarlierLessons(desk, 17);
  await desk.open();
  await goTo(page, 'Progress');
  const history = page.getByRole('region', { name: 'Lesson history', exact: true });
  await expect(history).toContainText('1–8 of 17');
  const next = page.getByRole('button', { name: 'Next history page' });
  const answer = desk.hold('get_dashboard');
  await next.focus();
  await page.keyboard.press('Enter');
  await expect(next).toHaveAttribute('aria-disabled', 'true');
  await expect(next).toBeFocused();
  // Held, a press meanwhile turns no further.
  await page.keyboard.press('Enter');
  answer();
  await expect(history).toContainText('9–16 of 17');
  await expect(next).not.toHaveAttribute('aria-disabled');
  await expect(next).toBeFocused();
});

test('the history is counted, paged, searched and read', async ({ page, desk }) => {
  await arrangeClass(desk, 'german');
  addEarlierLessons(desk, 17);
  await desk.open();
  await goTo(page, 'Progress');
  await expect(page.getByRole('group', { name: 'SESSIONS COMPLETED' })).toContainText('14');
  await expect(page.getByRole('group', { name: 'CURRENT STREAK' })).toContainText('4days');
  await expect(page.getByLabel('14 completed sessions on 14 of the last 28 days')).toBeVisible();
  await expect(page.getByRole('row', { name: 'Closures 1' })).toContainText('67%');
  await expectAccessible(page);

  const history = page.getByRole('region', { name: 'Lesson history', exact: true });
  for (const range of ['9–16 of 17', '17–17 of 17']) {
    await page.getByRole('button', { name: 'Next history page' }).click();
    await expect(history).toContainText(range);
  }
  await choose(page.getByRole('combobox', { name: 'Filter lesson result' }), 'Skipped');
  await expect(history).toContainText('1–3 of 3');
  await page.getByLabel('Search lesson history').fill('CLOSURES 15');
  await expect(history).toContainText('1–1 of 1');

  await page.getByRole('button', { name: 'Read Closures 15' }).click();
  await expect(page.getByRole('heading', { name: 'Closures 15' })).toBeFocused();
  const lesson = page.getByRole('region', { name: 'Saved lesson' });
  await expect(lesson.locator('code')).toHaveText('count15');
  await expectAccessible(page);
  await lesson.getByRole('button', { name: 'Progress' }).click();
  await expect(page.getByRole('button', { name: 'Read Closures 15' })).toBeFocused();

  await page.setViewportSize(SMALLEST_WINDOW);
  await expect(history).toBeHidden();
  await page.getByRole('button', { name: 'History', exact: true }).click();
  await expectAccessible(page);
  await choose(page.getByRole('combobox', { name: 'Progress for class' }), 'German');
  await expect(history).toContainText('No lessons match');
});

test("a class's record sends an earlier lesson to Progress", async ({ page, desk }) => {
  await finishSetup(desk);
  addEarlierLessons(desk, 9);
  await desk.open();
  const view = await openClass(page, 'JavaScript & Browser', 'Lessons');
  await expect(view.getByText('1–8 of 9')).toBeVisible();
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Later page' }).click();
  await expect(view.getByRole('listitem')).toHaveText([/^09/]);

  // The card stands beside the class list, and its download menu opens wholly in view over it.
  await view.getByRole('button', { name: 'download' }).click();
  await expect(page.getByRole('menuitem')).toHaveCount(2);
  for (const item of await page.getByRole('menuitem').all()) {
    await expect(item).toBeInViewport({ ratio: 1 });
    expect(await item.evaluate(isTopmost)).toBe(true);
  }
  await page.keyboard.press('Escape');

  await view.getByRole('button', { name: 'Closures 9' }).click();
  const lesson = page.getByRole('region', { name: 'Saved lesson' });
  await expect(lesson.locator('code')).toHaveText('count9');
  await lesson.getByRole('button', { name: 'Progress' }).click();
  await page.getByRole('button', { name: 'Curriculum' }).click();
  await expect(view.getByRole('tab', { selected: true })).toHaveText('Curriculum');
});

test('a lesson held today is in the record, and opens from it', async ({ page, desk }) => {
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  const { lesson } = await desk.call('start_classroom_session', { subjectId: 'system-design' });
  await desk.call('skip_class_lesson', { sessionId: lesson.session_id });
  await desk.open();
  await goTo(page, 'Progress');

  await expect(page.getByRole('row', { name: lesson.title })).toContainText('Skipped');
  await page.getByRole('button', { name: `Read ${lesson.title}` }).click();
  await expect(page.getByRole('heading', { name: lesson.title }).first()).toBeVisible();
});

test('a lesson still open is resumed from the record, never read', async ({ page, desk }) => {
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  const { lesson } = await desk.call('start_classroom_session', { subjectId: 'system-design' });
  await desk.open();

  const view = await openClass(page, 'System Design', 'Lessons');
  const held = view.getByRole('list', { name: 'Lessons held' });
  await expect(held.getByRole('heading', { name: lesson.title })).toBeVisible();
  await expect(held.getByRole('button', { name: lesson.title })).toHaveCount(0);
  await expect(held.getByRole('button', { name: 'Resume', exact: true })).toBeEnabled();

  await goTo(page, 'Progress');
  await expect(page.getByRole('row', { name: lesson.title })).toContainText('In progress');
  await expect(page.getByRole('button', { name: `Read ${lesson.title}` })).toHaveCount(0);
  await page.getByRole('button', { name: `Resume ${lesson.title}` }).click();
  await expect(page.getByRole('heading', { name: lesson.title }).first()).toBeVisible();
  await expect(page.getByText('This lesson is still open')).toHaveCount(0);
});

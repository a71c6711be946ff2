import {
  answerSample,
  arrangeClass,
  enrol,
  expect,
  expectAccessible,
  openClass,
  test,
} from './support';

const courseId = 'system-design';

test.beforeEach(async ({ desk }) => {
  desk.flags.push('--debug-day');
  await arrangeClass(desk, courseId);
  await desk.open();
});

test('a unit challenge checks the learner out of what they demonstrate', async ({ page, desk }) => {
  test.slow(); // The accessibility check reads the whole map.
  const view = await openClass(page, 'System Design', 'Curriculum');
  const challenges = view.getByRole('button', { name: 'Unit challenge' });
  await challenges.first().click();
  await expect(view.getByRole('region', { name: 'unit-challenge · 1/3' })).toBeVisible();
  const { questions, unit_label } = (await desk.call('get_unit_challenge', { courseId }))!;
  await answerSample(page, questions[0]!, 'right');
  await expect(view.getByRole('region', { name: 'unit-challenge · 2/3' })).toBeVisible();

  await challenges.nth(1).click();
  await expect(view.getByRole('alert')).toHaveText(
    `Finish the open ${unit_label} challenge before starting another unit.`,
  );

  await challenges.first().click();
  await expect(view.getByRole('region', { name: 'unit-challenge · 2/3' })).toBeVisible();
  await answerSample(page, questions[1]!, 'wrong');
  await answerSample(page, questions[2]!, 'skip');
  await view.getByRole('button', { name: 'See results' }).click();
  const evidence = view.getByRole('region', { name: 'challenge-evidence' });
  await expect(evidence.locator('summary')).toContainText([
    'Sample demonstrated',
    'Needs practice',
    'Skipped',
  ]);
  await expectAccessible(page);

  await view.getByRole('button', { name: 'Check out of demonstrated topics' }).click();
  await expect(evidence).toContainText('recorded · revision 2');
  await evidence.getByRole('button', { name: 'Done' }).click();
  const checked = view.getByRole('listitem').filter({ hasText: 'Prior knowledge checked' });
  await expect(checked.getByRole('button')).toHaveText(['Include']);
});

test('the map follows a new starting point, and recovers from a stale route', async ({
  page,
  desk,
}) => {
  const view = await openClass(page, 'System Design', 'Curriculum');
  await view.getByRole('button', { name: 'Check out' }).first().click();
  await expect(view.getByText('revision 2 · from')).toBeVisible();
  await enrol(desk, courseId, {
    entry: { route: 'manual', entry_point: 'mechanisms', familiar_competencies: [] },
  });
  await expect(view.getByText('revision 3 · from Core mechanisms')).toBeVisible();

  // The page misses the news of this change, and so holds a stale revision.
  await page.evaluate(() => (window.hearFromBackEnd = () => {}));
  const { concepts } = await desk.call('get_curriculum_map', { focus: courseId });
  const [elsewhere, here] = concepts.filter((topic) => topic.path_status === 'upcoming');
  await desk.call('revise_class_path', {
    input: {
      course_id: courseId,
      expected_revision: 3,
      change: { kind: 'bypass', topics: [elsewhere!.slug] },
    },
  });

  const row = view.getByRole('listitem').filter({ hasText: here!.learner_outcome });
  await row.getByRole('button', { name: 'Check out' }).click();
  await expect(view.getByRole('alert')).toBeInViewport();
  await row.getByRole('button', { name: 'Check out' }).click();
  await expect(row).toContainText('Set aside by choice');
  await expect(view.getByRole('alert')).toBeHidden();
  await row.getByRole('button', { name: 'Include' }).click();
  await expect(view.getByText('revision 6 · from')).toBeVisible();
});

test('a folded phase stays folded after a restart, except while searching', async ({
  page,
  desk,
}) => {
  let view = await openClass(page, 'System Design', 'Curriculum');
  await view.getByRole('button', { name: 'current phase' }).click();
  await desk.restart();

  view = await openClass(page, 'System Design', 'Curriculum');
  const phase = view.getByRole('button', { name: 'current phase' });
  await expect(phase).toContainText('folded away');
  await view.getByLabel('Search curriculum topics').fill('e');
  await expect(phase).toHaveAttribute('aria-expanded', 'true');
  await view.getByLabel('Search curriculum topics').fill('knitting');
  await expect(view.getByText('No topics match your search.')).toBeVisible();
});

test("the practice bank's stage is chosen by keyboard in the desk's own dropdown", async ({
  page,
}) => {
  const view = await openClass(page, 'System Design', 'Curriculum');
  const stage = view
    .getByRole('region', { name: 'Practice questions' })
    .getByRole('combobox', { name: 'Stage' });
  // One stage shows, the one chosen.
  await expect(stage).toHaveText(/^[^·]+· \d+ to practise\s*$/);
  const before = await stage.textContent();
  await stage.focus();
  for (const key of ['ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
  await expect(stage).not.toHaveText(before!);
  await expect(stage).toBeFocused();
  await expectAccessible(page);
});

import type { Page } from '@playwright/test';
import {
  answerSample,
  choose,
  expect,
  expectAccessible,
  finishSetup,
  openClass,
  test,
  type Desk,
} from './support';

const courseId = 'linux-bash';
const LABEL = 'Linux Bash';

test.beforeEach(async ({ desk }) => {
  await finishSetup(desk);
  await desk.open();
});

async function savedCheck(desk: Desk) {
  const draftId = (await desk.call('get_enrollment_draft', { courseId }))!.id;
  return { draftId, ...(await desk.call('get_placement_check', { draftId }))! };
}

async function openCheck(page: Page) {
  await openClass(page, LABEL, 'Starting point');
  await page.getByRole('radio', { name: 'Help me find my level' }).check();
  await page.getByRole('button', { name: 'Start / resume check' }).click();
}

test('a placement check, resumed after a crash, decides where lessons start', async ({
  page,
  desk,
}) => {
  test.slow();
  await openCheck(page);
  await expect(page.getByRole('region', { name: 'what-to-expect' })).toContainText('12 questions');
  await expectAccessible(page);
  await page.getByRole('button', { name: 'Start the check' }).click();

  const first = page.getByRole('region', { name: 'placement-check · 1/12' });
  await expect(first.locator('code').first()).toBeVisible();
  await expect(first).not.toContainText('`');
  await expect(page.getByRole('button', { name: 'Save & next' })).toBeDisabled();

  const { questions } = await savedCheck(desk);
  for (const question of questions.slice(0, 3)) await answerSample(page, question, 'right');
  await expect(page.getByRole('region', { name: 'placement-check · 4/12' })).toBeVisible();
  // Saved, the keys go on to the next question's choices.
  await expect(page.getByRole('radio').first()).toBeFocused();
  // The letter of a choice chooses it.
  await page.keyboard.press('b');
  await expect(page.getByRole('radio').nth(1)).toBeChecked();
  await expect(page.getByRole('radio').nth(1)).toBeFocused();
  await page.keyboard.press('A');
  await expect(page.getByRole('radio').first()).toBeChecked();
  await page.keyboard.press('ArrowUp');
  await expect(page.getByRole('radio').last()).toBeChecked();
  await expectAccessible(page);

  await desk.restart({ crash: true });
  await openCheck(page);
  await expect(page.getByRole('region', { name: 'placement-check · 4/12' })).toBeVisible();
  await expect(page.getByRole('radio').last()).toBeChecked();
  await answerSample(page, questions[3]!, 'wrong');
  for (const question of questions.slice(4)) await answerSample(page, question, 'skip');
  await page.getByRole('button', { name: 'See results' }).click();

  await expect(
    page.getByText('1 sample did not hold up and 8 samples were skipped, so the suggested route'),
  ).toBeVisible();
  const evidence = page.getByRole('region', { name: 'entry-evidence' });
  await expect(evidence.getByRole('heading')).toHaveText([
    'Demonstrated · 3',
    'Needs practice · 1',
    'Skipped · 8',
  ]);
  await expect(evidence).toContainText('the 8 skills you skipped stay unassessed.');
  await expect(evidence).not.toContainText('nothing is left unmeasured');
  await evidence.getByText(questions[0]!.label).click();
  await expect(evidence.getByText('Expected:').first()).toBeVisible();
  await expect(evidence).not.toContainText('`');
  await expectAccessible(page);

  await page.getByRole('button', { name: 'Use these results' }).click();
  const path = page.getByRole('region', { name: 'Personal path' });
  await expect(path).toContainText('PREVIEW · FROM A SHORT CHECK');
  await expect(path).toContainText('3/12');
  await expect(path.getByRole('list', { name: 'Your route' })).toContainText('1 refresher first');
  await expectAccessible(page);
  await page.getByRole('button', { name: 'Accept learning path' }).click();

  await expect(path).toContainText('ACCEPTED REVISION 1');
  await expect(page.getByRole('button', { name: 'Set study times' })).toBeVisible();
  const accepted = await desk.call('get_class_path', { courseId });
  expect(accepted?.recommendation).toMatchObject({
    route: 'diagnostic',
    entry_point: 'mechanisms',
  });
});

test('an answer that another window overtook is kept until the learner decides', async ({
  page,
  desk,
}) => {
  await openCheck(page);
  await page.getByRole('button', { name: 'Start the check' }).click();
  const { draftId, round_id, revision, questions } = await savedCheck(desk);
  await desk.call('save_placement_response', {
    draftId,
    roundId: round_id,
    expectedRevision: revision,
    questionId: questions[1]!.id,
    response: { answer: '', status: 'skipped' },
  });

  await page.getByRole('radio').first().click();
  await expect(page.getByRole('alert')).toContainText('Local work is retained.');
  await expect(page.getByRole('button', { name: 'Save & next' })).toBeDisabled();
  await page.getByRole('button', { name: 'Keep local answers' }).click();

  await expect(page.getByText('Answers saved on this device')).toBeVisible();
  expect((await savedCheck(desk)).responses).toMatchObject({
    [questions[0]!.id]: { answer: questions[0]!.choices[0]!.id },
    [questions[1]!.id]: { status: 'skipped' },
  });
});

test('a follow-up samples again what was missed', async ({ page, desk }) => {
  await openCheck(page);
  await page.getByRole('button', { name: 'Start the check' }).click();
  for (const question of (await savedCheck(desk)).questions) {
    await answerSample(page, question, 'skip');
  }
  await page.getByRole('button', { name: 'See results' }).click();
  await expect(page.getByText('No sample was demonstrated')).toBeVisible();

  await page.getByRole('button', { name: 'Try prerequisite follow-up' }).click();
  await expect(page.getByRole('region', { name: 'placement-check · 1/2' })).toContainText(
    'follow-up',
  );
  for (const question of (await savedCheck(desk)).questions) {
    await answerSample(page, question, 'right');
  }
  await page.getByRole('button', { name: 'See results' }).click();
  await expect(page.getByRole('heading', { name: 'Demonstrated · 2' })).toBeVisible();
});

test('a language learner declares a band and a goal, and later starts over', async ({
  page,
  desk,
}) => {
  const view = await openClass(page, 'German');
  await expect(view.getByRole('button', { name: 'Learn now' })).toBeDisabled();
  await view.getByRole('button', { name: 'Set starting point' }).first().click();
  // The route shown chosen is the default, which nothing has saved yet.
  await expect(view.getByRole('radio', { name: 'Start from scratch' })).toBeChecked();
  await expect(view.getByText('Not saved yet: change a choice or review the path')).toBeVisible();
  await expectAccessible(page);

  await view.getByRole('radio', { name: 'Choose my starting point' }).check();
  await choose(page.getByRole('combobox', { name: 'Declared starting band' }), 'A2');
  await choose(page.getByRole('combobox', { name: 'Target band' }), 'B1');
  await view.getByRole('button', { name: 'Topics I already know' }).click();
  await view.getByLabel('Find a topic or skill').fill('READ');
  await view.getByRole('checkbox').check();
  await view.getByLabel('What would you like to do').fill('Order lunch in Graz');
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Save & return' }).click();
  await expect(view.getByRole('tab', { selected: true })).toHaveText('Overview');
  expect(await desk.call('get_enrollment_draft', { courseId: 'german' })).toMatchObject({
    configuration: {
      goal: { target_level: 'B1', note: 'Order lunch in Graz' },
      entry: { entry_point: 'A2', familiar_competencies: [expect.stringContaining('reading')] },
    },
  });

  await view.getByRole('tab', { name: 'Starting point' }).click();
  await view.getByRole('button', { name: 'Review path' }).click();
  await expect(view.getByRole('heading', { name: 'Your lessons start at A2' })).toBeVisible();
  await view.getByRole('button', { name: 'Accept learning path' }).click();

  await view.getByRole('button', { name: 'Revise starting point' }).click();
  await view.getByRole('button', { name: 'Review path' }).click();
  await view.getByRole('button', { name: 'Include foundations' }).click();
  await view.getByRole('button', { name: 'Accept learning path' }).click();
  await expect(view).toContainText('ACCEPTED REVISION 2 · FROM STARTING FROM SCRATCH');
  await expect(view.getByRole('heading', { name: 'Your lessons start at A1' })).toBeVisible();

  await view.getByRole('tab', { name: 'Curriculum' }).click();
  await expect(view.getByText('Current band: A1')).toBeVisible();
  await expectAccessible(page);
});

test('a check up to the goal says how many questions it asks, and on which stages', async ({
  page,
}) => {
  await openClass(page, 'German', 'Starting point');
  await page.getByRole('radio', { name: 'Help me find my level' }).check();
  await expect(page.getByText('A few questions on each stage up to your goal')).toBeVisible();
  await page.getByRole('button', { name: 'Start / resume check' }).click();
  const intro = page.getByRole('region', { name: 'what-to-expect' });
  await expect(intro).toContainText('6 questions · ~8 min');
  await expect(intro).toContainText(
    '6 short questions on A1 · First interactions to A2 · Everyday situations, the stages up to your goal',
  );
});

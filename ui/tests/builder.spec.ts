import {
  activate,
  addStudyTime,
  answerSample,
  expect,
  expectAccessible,
  finishSetup,
  goTo,
  openBuilderWithBrief,
  openClass,
  placeNamed,
  test,
  SMALLEST_WINDOW,
  Tutor,
} from './support';
import { button, choose, openLesson } from './support/lesson';
import { choose as pick } from './support/screens';
import { openBuilderAt, readyOwnClass } from './support/own-class';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

/** Opens the learner's own class "Rust" in the builder, at one of its steps. */
test('a class is drafted from a brief, checked and published', async ({ page, desk }, info) => {
  test.slow();
  const tutor = new Tutor(desk);
  await finishSetup(desk);
  await desk.open();
  await goTo(page, 'Classes');
  await page.getByRole('button', { name: 'New class' }).click();

  const builder = page.getByRole('region', { name: 'Class builder' });
  await expect(builder.getByLabel('Title')).toBeFocused();
  await builder.getByLabel('Title').fill('Python scripting');
  await builder.getByLabel('The outcome').fill('write and ship small tools in Python');
  await expect(builder.getByText('a title and a sentence of outcome are needed')).toBeHidden();
  await expect(builder.getByText('drafts the course and teaches it')).toBeVisible();
  await builder.getByPlaceholder('doc.rust-lang.org').fill('HTTPS://Docs.Python.org/3/');
  await builder.getByPlaceholder('doc.rust-lang.org').press('Enter');
  await expect(builder.getByText('docs.python.org')).toBeVisible();
  await builder.getByRole('button', { name: 'Continue' }).click();

  tutor.hold('course-draft');
  await builder.getByRole('button', { name: /^Ask the tutor/ }).click();
  await expect(builder.getByText('drafting the curriculum')).toBeVisible();
  const drafts = page.getByRole('navigation', { name: 'Choose a class' });
  await expect(drafts.getByText('tutor drafting…')).toBeVisible();
  // The feed reads the drafting job's own run of the log.
  await expect(
    builder.getByText(/class builder: asking .* to draft "Python scripting"/),
  ).toBeVisible();
  await page.screenshot({ path: info.outputPath('drafting.png') });
  tutor.release('course-draft');

  await expect(builder.getByRole('heading', { name: 'Edit until it reads right' })).toBeVisible();
  const rail = builder.getByRole('complementary', { name: 'What still needs work' });
  await expect(rail.getByText('READY TO PUBLISH')).toBeVisible();
  // Each step is numbered once, every topic card is laid out alike, and no stage name is cut off.
  const steps = builder.getByRole('list', { name: 'Builder steps' });
  await expect(steps.getByText(/^\d$/)).toHaveCount(0);
  const heads = await builder
    .locator('article')
    .getByRole('button', { name: /^\d\d / })
    .evaluateAll((nodes) => nodes.map((node) => node.getBoundingClientRect().left));
  expect(heads).toHaveLength(8);
  expect(new Set(heads).size).toBe(1);
  const firstStageName = builder.getByRole('button', { name: 'First observations', exact: true });
  expect(await firstStageName.evaluate((node) => node.scrollWidth <= node.clientWidth)).toBe(true);
  await builder.getByRole('button', { name: /^01 Values and names/ }).click();
  await expect(builder.getByLabel('Learner outcome')).toBeVisible();
  await builder.getByLabel('Learner outcome').scrollIntoViewIfNeeded();
  await page.screenshot({ path: info.outputPath('topic.png') });
  // A stage's count reads as words, also for a single topic; the topic then goes back.
  const stageOf = builder
    .locator('article', { hasText: 'Learner outcome' })
    .getByRole('combobox', { name: 'Stage' });
  const counts = builder.getByRole('button', { name: /^Go to this stage's \d+ topics?$/ });
  await pick(stageOf, 'The capstone');
  await expect(counts).toHaveText(['1 topic', '2 topics', '2 topics', '3 topics']);
  await pick(stageOf, 'First observations');
  await expect(counts).toHaveText(['2 topics', '2 topics', '2 topics', '2 topics']);
  // An edit the editor objects to shows at once, and goes when it is undone.
  const summary = builder.getByLabel('Summary');
  const written = await summary.inputValue();
  await summary.fill('Too short.');
  await expect(rail.getByText('the summary needs a sentence')).toBeVisible();
  await summary.fill(written);
  await expect(builder.getByText('draft saved')).toBeVisible();

  // A topic dragged by its grip into the electives leaves the core.
  const electives = builder.getByRole('region', { name: 'Electives' });
  const packaging = builder.locator('article', { hasText: 'Packaging the tool' });
  await packaging.getByRole('button', { name: 'Drag to reorder' }).dragTo(electives);
  await expect(electives.locator('article', { hasText: 'Packaging the tool' })).toContainText(
    'elective',
  );
  const capstone = builder.getByRole('region', { name: 'Stage The capstone' });
  await packaging.getByRole('button', { name: 'Drag to reorder' }).dragTo(capstone);
  await expect(capstone.locator('article', { hasText: 'Packaging the tool' })).toBeVisible();
  await expect(rail.getByText('READY TO PUBLISH')).toBeVisible();
  const firstStage = builder.getByRole('button', { name: /^STAGE · FIRST OBSERVATIONS/ });
  await firstStage.click();
  await expect(firstStage).toHaveText('STAGE · FIRST OBSERVATIONS · 2 · folded');
  await firstStage.click();
  await page.screenshot({ path: info.outputPath('editor.png'), fullPage: true });
  await expectAccessible(page);
  await builder.getByRole('button', { name: 'Continue' }).click();

  await builder.getByRole('button', { name: 'Read it back' }).click();
  await expect(builder.getByText('2 findings · 2 open')).toBeVisible();
  await builder.getByRole('button', { name: 'Fixed by hand' }).first().click();
  await expect(builder.getByRole('button', { name: 'Reopen' })).toBeVisible();
  await builder.getByRole('button', { name: 'Dismiss' }).click();
  await page.getByRole('alertdialog').getByRole('textbox').fill('the summary says enough');
  await page.getByRole('alertdialog').getByRole('button', { name: 'Dismiss' }).click();
  await expect(builder.getByText('2 findings · all settled')).toBeVisible();

  await builder.getByRole('button', { name: 'Fetch sources' }).click();
  await expect(builder.getByText(/0 reachable · 16 did not answer, 16 to settle/)).toBeVisible();
  // The tutor's proposals do not answer either, and the screen says so.
  await builder.getByRole('button', { name: 'Find another for all 16' }).click();
  await expect(builder.getByRole('status')).toHaveText(
    'no other source found for any of the 16; they stay as they were',
  );
  // One is kept on its own, and the other fifteen with one press.
  const { id } = (await desk.call('list_custom_courses'))[0]!;
  await builder.getByRole('button', { name: 'Keep anyway' }).first().click();
  await expect(builder.getByRole('button', { name: 'Kept · undo' })).toHaveCount(1);
  await builder.getByRole('button', { name: 'Keep all 15 anyway' }).click();
  await expect(builder.getByText(/16 did not answer, all kept knowingly/)).toBeVisible();
  // A click, not check(): once confirmed the gate folds away with its box, which may be before
  // check() would read the box again.
  await builder.getByLabel('I have read every topic and the course header of this version').click();
  await expect(builder.getByText('confirmed for this version')).toBeVisible();
  await builder.getByRole('button', { name: 'Write the bank' }).click();
  await expect(builder.getByText('12 usable')).toBeVisible();
  await expect(
    builder.getByText(/^key: It evaluates the expression · https:\/\/docs\.python\.org\//).first(),
  ).toBeVisible();
  await page.screenshot({ path: info.outputPath('checks.png'), fullPage: true });
  await expectAccessible(page);

  await builder.getByRole('button', { name: 'Continue' }).last().click();
  await expect(builder.getByText('all pass')).toBeVisible();
  await builder.getByRole('button', { name: 'Publish', exact: true }).click();
  await expect(page.getByText('Python scripting is published as version 1.')).toBeVisible();
  await expect(page.getByRole('region', { name: 'Python scripting controls' })).toBeVisible();
  await page.screenshot({ path: info.outputPath('published.png') });

  const view = page.getByRole('region', { name: 'Python scripting controls' });
  await view.getByRole('tab', { name: 'Curriculum' }).click();
  const practice = view.getByRole('region', { name: 'Practice questions' });
  await expect(practice.getByText('(none yet for this class)', { exact: false })).toBeHidden();
  await practice.getByRole('button', { name: 'Write 8 more' }).click();
  await expect(page.getByText('8 practice questions on hand for this class.')).toBeVisible();
  await expect(practice.getByText('pick an answer to see the key')).toBeVisible();
  await practice
    .getByRole('button', { name: /^1 · The first print call/ })
    .first()
    .click();
  await expect(practice.getByText('Right.')).toBeVisible();
  await expect(practice.getByText('1 of 1 right this sitting')).toBeVisible();
  await expect(practice.getByRole('link', { name: 'source' })).toHaveCount(1);
  await page.screenshot({ path: info.outputPath('practice.png') });
  // Dropping the questions starts on keeping them.
  await practice.getByRole('button', { name: 'drop all' }).click();
  const drop = page.getByRole('alertdialog', { name: 'Drop every practice question?' });
  await expect(drop).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(drop).toBeHidden();
  await expect(practice.getByText('1 of 1 right this sitting')).toBeVisible();

  // After a restart the class is entered by its own placement check and taught like a built-in one.
  await desk.restart();
  await openClass(page, 'Python scripting', 'Starting point');
  await page.getByRole('radio', { name: 'Help me find my level' }).check();
  await page.getByRole('button', { name: 'Start / resume check' }).click();
  await page.getByRole('button', { name: 'Start the check' }).click();
  const draftId = (await desk.call('get_enrollment_draft', { courseId: id }))!.id;
  const { questions } = (await desk.call('get_placement_check', { draftId }))!;
  for (const question of questions) await answerSample(page, question, 'right');
  await page.getByRole('button', { name: 'See results' }).click();
  await page.getByRole('button', { name: 'Use these results' }).click();
  await page.getByRole('button', { name: 'Accept learning path' }).click();
  const path = page.getByRole('region', { name: 'Personal path' });
  await expect(path).toContainText('ACCEPTED REVISION 1');
  await page.screenshot({ path: info.outputPath('placed.png'), fullPage: true });
  expect((await desk.call('get_class_path', { courseId: id }))?.recommendation.route).toBe(
    'diagnostic',
  );

  await addStudyTime(desk, id);
  await activate(desk, id);
  const studySessionId = await openLesson(page, desk, id);
  await expect(page.getByRole('heading', { level: 1 })).toContainText('CAP in practice');
  await page.screenshot({ path: info.outputPath('lesson.png') });
  await choose(page, [1, 2, 0, 3, 1]);
  await page.getByRole('textbox', { name: 'exercise draft' }).fill('print("done")');
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  await page.screenshot({ path: info.outputPath('checked.png') });
  const { lesson } = (await desk.call('open_past_lesson', { sessionId: studySessionId }))!;
  expect(lesson).toMatchObject({ concept_slug: expect.stringMatching(`^${id}-`) });
});

test('an edit the desk could not save is neither published nor lost', async ({ page, desk }) => {
  new Tutor(desk);
  await finishSetup(desk);
  const id = await readyOwnClass(desk);
  await desk.open();
  await goTo(page, 'Classes');
  await page.getByRole('button', { name: /^Rust/ }).click();
  const builder = page.getByRole('region', { name: 'Class builder' });
  const steps = builder.getByRole('list', { name: 'Builder steps' });
  await steps.getByRole('button', { name: /Review/ }).click();

  desk.refuse('save_custom_course_draft', 'database or disk is full');
  await builder.getByLabel('Class name').fill('Rust, renamed');
  await expect(builder.getByRole('alert')).toHaveText('database or disk is full');
  await expect(builder.getByText('not saved')).toBeVisible();

  await steps.getByRole('button', { name: /Publish/ }).click();
  await builder.getByRole('button', { name: 'Publish', exact: true }).click();
  await expect(builder.getByRole('alert')).toHaveText('database or disk is full');
  await expect(builder.getByRole('heading', { name: 'Rust, renamed' })).toBeVisible();
  expect((await desk.call('get_custom_course', { id })).status).toBe('draft');

  // Once the desk saves again, the edit is what it saves; a renamed class needs a new read-through.
  desk.refuse('save_custom_course_draft', null);
  await builder.getByRole('button', { name: 'Publish', exact: true }).click();
  await expect(builder.getByText('draft saved')).toBeVisible();
  await expect(builder.getByRole('alert')).toBeHidden();
  const stored = await desk.call('get_custom_course', { id });
  expect([stored.draft.label, stored.status]).toEqual(['Rust, renamed', 'draft']);
  await expect(
    builder.getByText('your own read-through of this version is not confirmed'),
  ).toBeVisible();
});

test('closing the builder saves its edit, and leaves one it could not save only when asked', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  const id = await readyOwnClass(desk);
  await desk.open();
  await goTo(page, 'Classes');
  const builder = page.getByRole('region', { name: 'Class builder' });
  const open = async () => {
    await page.getByRole('button', { name: /^Rust/ }).click();
    await builder
      .getByRole('list', { name: 'Builder steps' })
      .getByRole('button', { name: /Review/ })
      .click();
  };
  const label = async () => (await desk.call('get_custom_course', { id })).draft.label;
  const ask = page.getByRole('alertdialog', { name: 'Close without saving?' });
  await open();

  desk.refuse('save_custom_course_draft', 'database or disk is full');
  await builder.getByLabel('Class name').fill('Rust, renamed');
  await builder.getByRole('button', { name: 'Close' }).click();
  await expect(ask).toContainText('database or disk is full');
  // The question starts on the choice that keeps the edit, so one Enter cannot drop it.
  await page.keyboard.press('Enter');
  await expect(ask).toBeHidden();
  await expect(builder.getByLabel('Class name')).toHaveValue('Rust, renamed');
  await expect(builder.getByRole('alert')).toHaveText('database or disk is full');

  await builder.getByRole('button', { name: 'Close' }).click();
  await ask.getByRole('button', { name: 'Close without saving' }).click();
  await expect(builder).toBeHidden();
  desk.refuse('save_custom_course_draft', null);
  expect(await label()).not.toBe('Rust, renamed');

  // A save that works closes the builder at once, with the edit kept.
  await open();
  await builder.getByLabel('Class name').fill('Rust, kept');
  await builder.getByRole('button', { name: 'Close' }).click();
  await expect(builder).toBeHidden();
  expect(await label()).toBe('Rust, kept');

  // Left for another screen instead, the edit it could not save waits for the builder, with why.
  await open();
  desk.refuse('save_custom_course_draft', 'database or disk is full');
  await builder.getByLabel('Class name').fill('Rust, left');
  await goTo(page, 'Today');
  await expect(page.getByRole('alert')).toContainText(
    'The last edit of Rust, left was not saved: database or disk is full. The builder keeps it',
  );
  expect(await label()).toBe('Rust, kept');
  await goTo(page, 'Classes');
  await open();
  await expect(builder.getByLabel('Class name')).toHaveValue('Rust, left');
  await expect(builder.getByRole('alert')).toHaveText('database or disk is full');
  await expect(builder.getByText('not saved')).toBeVisible();
  desk.refuse('save_custom_course_draft', null);
  await builder.getByRole('button', { name: 'Close' }).click();
  await expect(builder).toBeHidden();
  expect(await label()).toBe('Rust, left');

  // Deleting the draft starts on keeping it too.
  await open();
  await builder.getByRole('button', { name: 'Delete draft' }).click();
  const remove = page.getByRole('alertdialog', { name: 'Delete the draft "Rust, left"?' });
  await expect(remove).toBeVisible();
  await page.keyboard.press('Enter');
  await expect(remove).toBeHidden();
  await expect(builder).toBeVisible();
  expect((await desk.call('get_custom_course', { id })).status).toBe('draft');
});

test('Delete draft goes while the tutor drafts, asking first, and Back to the brief says why it waits', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  const builder = await openBuilderWithBrief(page, desk);
  await builder.getByRole('button', { name: 'Continue' }).click();
  tutor.hold('course-draft');
  await builder.getByRole('button', { name: /^Ask the tutor/ }).click();
  await expect(builder.getByText('drafting the curriculum')).toBeVisible();

  const back = builder.getByRole('button', { name: 'Back to the brief' });
  await expect(back).toHaveAttribute('aria-disabled', 'true');
  await expect(back).toHaveAccessibleDescription(
    'The brief stays as the tutor has it until its work is done.',
  );
  const remove = builder.getByRole('button', { name: 'Delete draft' });
  await expect(remove).not.toHaveAttribute('aria-disabled');

  // It asks first, starting on keeping the class, and says that the tutor's work stops with it.
  await remove.click();
  const ask = page.getByRole('alertdialog', { name: 'Delete the draft "Python scripting"?' });
  await expect(ask).toContainText('The tutor stops drafting the curriculum, and the brief');
  await page.keyboard.press('Enter');
  await expect(ask).toBeHidden();
  await expect(builder.getByText('drafting the curriculum')).toBeVisible();
  expect(await desk.call('list_custom_courses')).toHaveLength(1);

  await remove.click();
  await ask.getByRole('button', { name: 'Delete draft' }).click();
  await expect(builder).toBeHidden();
  expect(await desk.call('list_custom_courses')).toEqual([]);
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('closing a new class on its brief asks before dropping what was typed, and only then', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  await desk.open();
  await goTo(page, 'Classes');
  const builder = page.getByRole('region', { name: 'Class builder' });
  const ask = page.getByRole('alertdialog', { name: 'Close without saving?' });
  const close = builder.getByRole('button', { name: 'Close' });
  const start = () => page.getByRole('button', { name: 'New class' }).click();

  // Nothing typed: nothing to lose.
  await start();
  await close.click();
  await expect(builder).toBeHidden();
  await expect(ask).toBeHidden();

  await start();
  await builder.getByLabel('Title').fill('Python scripting');
  await builder.getByLabel('The outcome').fill('write and ship small tools in Python');
  await builder.getByPlaceholder('doc.rust-lang.org').fill('docs.python.org');
  await close.click();
  await expect(ask).toBeVisible();
  // The question starts on keeping the brief, so one Enter cannot drop it.
  await page.keyboard.press('Enter');
  await expect(ask).toBeHidden();
  await expect(builder.getByLabel('Title')).toHaveValue('Python scripting');
  await expect(builder.getByLabel('The outcome')).toHaveValue(
    'write and ship small tools in Python',
  );
  await expect(builder.getByRole('button', { name: 'Remove docs.python.org' })).toBeVisible();

  // Left by the sidebar instead, the brief waits for the builder's next opening, as it was typed,
  // and the Classes button says so, holding the page while it does.
  const kept = page.getByRole('img', { name: 'class brief not given to the desk yet' });
  await goTo(page, 'Today');
  await expect(kept).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await goTo(page, 'Classes');
  await start();
  await expect(builder.getByLabel('Title')).toHaveValue('Python scripting');
  await expect(builder.getByRole('button', { name: 'Remove docs.python.org' })).toBeVisible();

  await close.click();
  await ask.getByRole('button', { name: 'Close without saving' }).click();
  await expect(builder).toBeHidden();
  await expect(kept).toHaveCount(0);
  await expect.poll(() => placeNamed(page)).toBe('#classes');
  await expect(page.getByRole('button', { name: /^Python scripting/ })).toHaveCount(0);
  await start();
  await expect(builder.getByLabel('Title')).toHaveValue('');
  await close.click();

  // A host alone is something typed too.
  await start();
  await builder.getByPlaceholder('doc.rust-lang.org').fill('docs.python.org');
  await close.click();
  await expect(ask).toBeVisible();
});

test('adding documentation hosts leaves Continue where the pointer found it', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  await desk.open();
  const builder = page.getByRole('region', { name: 'Class builder' });
  const hosts = builder.getByPlaceholder('doc.rust-lang.org');
  const next = builder.getByRole('button', { name: 'Continue' });
  const added = ['docs.python.org', 'pypi.org', 'peps.python.org', 'realpython.com'];
  added.push('packaging.python.org', 'typing.readthedocs.io', 'pytest.org');
  for (const size of [SMALLEST_WINDOW, { width: 1100, height: 760 }]) {
    await page.setViewportSize(size);
    await goTo(page, 'Classes');
    await page.getByRole('button', { name: 'New class' }).click();
    await builder.getByLabel('Title').fill('Python scripting');
    await builder.getByLabel('The outcome').fill('write and ship small tools in Python');
    // Where the learner sees the field and Continue together.
    await next.scrollIntoViewIfNeeded();
    const before = await next.boundingBox();
    for (const host of added) {
      await hosts.fill(host);
      await hosts.press('Enter');
      const chip = builder.getByRole('button', { name: `Remove ${host}` });
      await expect(chip).toBeVisible();
      expect(await next.boundingBox(), `${size.width}x${size.height}, ${host}`).toEqual(before);
    }
    await builder.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: 'Close without saving' }).click();
  }
});

test("a tutor's fix keeps the topic the learner retitled meanwhile, and says so", async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  await finishSetup(desk);
  const id = await readyOwnClass(desk);
  const { draft } = await desk.call('get_custom_course', { id });
  const traits = draft.topics.find((topic) => topic.slug === 'traits')!;
  tutor.answer(
    'course-fix',
    JSON.stringify({ note: 'Retitled traits.', topics: [{ ...traits, title: 'Traits at work' }] }),
  );
  await desk.call('resolve_custom_course_finding', { id, index: 0, status: 'open', note: '' });
  await desk.open();
  const builder = await openBuilderAt(page, /Verify/);

  tutor.hold('course-fix');
  await builder.getByRole('button', { name: 'Fix with the tutor' }).click();
  await expect(builder.getByText('the tutor is changing it…')).toBeVisible();
  await builder.getByRole('button', { name: 'Back to the editor' }).click();
  await builder.getByRole('button', { name: /^\d+ Working with traits/ }).click();
  await builder
    .locator('article', { hasText: 'Learner outcome' })
    .getByLabel('Title', { exact: true })
    .fill('My traits: the store I build myself');
  await expect(builder.getByText('draft saved')).toBeVisible();
  tutor.release('course-fix');

  await builder
    .getByRole('list', { name: 'Builder steps' })
    .getByRole('button', { name: /Verify/ })
    .click();
  await expect(builder.getByRole('status').filter({ hasText: 'not applied' })).toHaveText(
    'the tutor\'s change to topic "Working with traits" was not applied because you edited it meanwhile',
  );
  await expect(builder.getByRole('button', { name: 'Fix with the tutor' })).toBeEnabled();
  const titles = (await desk.call('get_custom_course', { id })).draft.topics.map(
    (topic) => topic.title,
  );
  expect(titles).toContain('My traits: the store I build myself');
  expect(titles).not.toContain('Traits at work');
});

test('the class file that no file manager can show says where it is', async ({ page, desk }) => {
  desk.sandbox.installProgram(
    'xdg-open',
    `#!/bin/sh\necho "xdg-open: no method available for opening '$1'" >&2\nexit 3\n`,
  );
  new Tutor(desk);
  await finishSetup(desk);
  await readyOwnClass(desk);
  await desk.open();
  const builder = await openBuilderAt(page, /Review/);
  await builder.getByRole('button', { name: 'Export class file' }).click();
  const notice = page.getByRole('status').filter({ hasText: 'Class file written' });
  await notice.getByRole('button', { name: 'Show file' }).click();
  await expect(page.getByRole('alert')).toContainText(
    /^No file manager is there to show it\. The file is in \S+/,
  );
});

test("a topic's stage chosen by keyboard moves the topic and leaves the focus on its Stage", async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  await readyOwnClass(desk);
  await desk.open();
  const builder = await openBuilderAt(page, /Review/);
  await builder.getByRole('button', { name: /^\d\d Working with ownership/ }).click();
  const stage = builder.locator('#topic-ownership').getByRole('combobox', { name: 'Stage' });
  const before = await stage.textContent();

  await stage.focus();
  for (const key of ['ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
  await expect(stage).not.toHaveText(before!);
  await expect(stage).toBeFocused();
  // The next Tab goes on within the card, not from the top of the page.
  await page.keyboard.press('Tab');
  await expect(
    builder.locator('#topic-ownership').getByRole('checkbox', { name: /Core topic/ }),
  ).toBeFocused();
});

test('a topic moved by its buttons is named on them, keeps the focus and is said to have moved', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  await readyOwnClass(desk);
  await desk.open();
  const builder = await openBuilderAt(page, /Review/);
  const down = builder.getByRole('button', { name: 'Move Working with ownership down' });
  const said = builder.getByRole('status').filter({ hasText: 'moved' });

  await down.focus();
  await page.keyboard.press('Enter');
  await expect(said).toHaveText('Working with ownership moved to place 2 of 6.');
  await expect(builder.locator('article').first()).toContainText('Working with borrowing');
  await expect(down).toBeFocused();
  await builder.getByRole('button', { name: 'Move Working with ownership up' }).click();
  await expect(said).toHaveText('Working with ownership moved to place 1 of 6.');
});

test('a check that fails says so at the check, where the focus goes', async ({
  page,
  desk,
}, info) => {
  const tutor = new Tutor(desk);
  await finishSetup(desk);
  await readyOwnClass(desk);
  await desk.open();
  const builder = await openBuilderAt(page, /Verify/);
  await expect(builder.getByRole('button', { name: 'Read it again' })).toHaveClass(/ghost/);

  tutor.fail('course-bank', 'out of order');
  const bank = builder.getByRole('region', { name: 'Write the question bank' });
  await bank.getByRole('button', { name: 'Write the bank' }).press('Enter');
  const failure = bank.getByRole('alert');
  await expect(failure).toContainText('the tutor could not write the question bank');
  await expect(failure).toBeFocused();
  await expect(builder.getByRole('alert')).toHaveCount(1);
  await page.screenshot({ path: info.outputPath('bank-failed.png') });

  // Three questions on a core topic of each stage.
  const asked = (topic: string, n: number) => ({
    topic,
    label: 'Reading the rules',
    prompt: `Which rule of ${topic} is number ${n}?`,
    choices: ['the first', 'the second', 'the third', 'the fourth'],
    answer: 'the first',
    explanation: 'It comes first.',
  });
  const topics = ['ownership', 'lifetimes', 'traits', 'async-io'];
  tutor.release('course-bank');
  tutor.answer(
    'course-bank',
    JSON.stringify({ questions: topics.flatMap((topic) => [1, 2, 3].map((n) => asked(topic, n))) }),
  );
  await bank.getByRole('button', { name: 'Write the bank' }).press('Enter');
  await expect(bank.getByText('12 usable')).toBeVisible();
  await expect(failure).toBeHidden();
  await expect(bank.getByRole('button', { name: 'Write it again' })).toBeFocused();
  await page.screenshot({ path: info.outputPath('bank-written.png') });
});

test("the check step's Continue waits where it stands while a check blocks it, and says which", async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  const id = await readyOwnClass(desk);
  // A finding reopened blocks the class from going on to be published.
  await desk.call('resolve_custom_course_finding', { id, index: 0, status: 'open', note: '' });
  const { checks } = await desk.call('get_custom_course', { id });
  const blocker = checks.blockers[0]!;
  await desk.open();
  const builder = await openBuilderAt(page, /Verify/);
  const next = builder.getByRole('button', { name: 'Continue' });
  await expect(next).toBeDisabled();
  await expect(next).toHaveAccessibleDescription(blocker);
  await builder.getByRole('button', { name: 'Back to the editor' }).focus();
  await page.keyboard.press('Tab');
  await expect(next).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(builder.getByText(/^Publish the class$|^Publish version/)).toHaveCount(0);
  await expect(next).toBeFocused();
});

test("a tutor switched away and back keeps the brief's model, and a host listed is not marked", async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await finishSetup(desk);
  // Claude Code's model last chosen elsewhere is opus; this class's brief asks for sonnet.
  await desk.call('select_runner', { agent: 'claude', model: 'opus', customBin: '' });
  const brief = {
    title: 'Rust',
    outcome: 'write safe command-line programs in Rust',
    background: '',
    trusted_hosts: ['doc.rust-lang.org'],
    agent: 'claude',
    model: 'sonnet',
    custom_agent_bin: '',
  };
  const { id } = await desk.call('create_custom_course', { brief, origin: 'manual' });
  await desk.open();
  const builder = await openBuilderAt(page, /Brief/);
  const tutor = builder.getByRole('combobox', { name: 'TUTOR' });
  const model = builder.getByRole('combobox', { name: 'Model' });
  const unsaved = builder
    .getByRole('status')
    .filter({ hasText: 'brief not given to the desk yet' });
  await expect(model).toContainText('sonnet');
  await pick(tutor, 'Codex');
  await expect(model).not.toContainText('sonnet');
  await expect(unsaved).toBeVisible();
  await pick(tutor, 'Claude Code');
  await expect(model).toContainText('sonnet');
  await expect(unsaved).toBeHidden();

  // A host already listed, in another case or with a path, would add nothing: it is not marked.
  const hosts = builder.getByPlaceholder('doc.rust-lang.org');
  const mark = builder.getByRole('status').filter({ hasText: 'host not added yet' });
  for (const typed of ['Doc.Rust-Lang.org', 'https://doc.rust-lang.org/std/']) {
    await hosts.fill(typed);
    await expect(mark, typed).toBeHidden();
  }
  await hosts.fill('docs.rs');
  await expect(mark).toBeVisible();
  await hosts.fill('');
  await builder.getByRole('button', { name: 'Continue' }).click();
  expect((await desk.call('get_custom_course', { id })).brief).toMatchObject({
    agent: 'claude',
    model: 'sonnet',
  });
});

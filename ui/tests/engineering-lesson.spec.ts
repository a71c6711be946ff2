import type { Page } from '@playwright/test';
import { readFileSync } from 'node:fs';
import {
  arrangeClass,
  expect,
  expectAccessible,
  SMALLEST_WINDOW,
  test,
  toastCovers,
  Tutor,
  underToast,
  type Desk,
} from './support';
import {
  button,
  choose,
  currentStage,
  openLesson,
  PATIENTLY,
  questions,
  resumeLesson,
} from './support/lesson';

const COURSE = 'system-design';
const RIGHT_CHOICES = [1, 2, 0, 3, 1];

let tutor: Tutor;

test.beforeEach(async ({ desk }) => {
  test.slow();
  desk.flags.push('--debug-day');
  tutor = new Tutor(desk);
  await arrangeClass(desk, COURSE);
});

const draftOf = (page: Page) => page.getByRole('textbox', { name: 'exercise draft' });

async function expectDiagrams(page: Page, count: number) {
  const drawn = page.getByRole('img', { name: 'diagram', exact: true });
  await expect(drawn).toHaveCount(count, PATIENTLY);
}

/** What the browser tells a screen reader of each drawn diagram, in the lesson's order. */
async function diagramDescriptions(page: Page): Promise<string[]> {
  const browser = await page.context().newCDPSession(page);
  const { nodes } = await browser.send('Accessibility.getFullAXTree');
  await browser.detach();
  return nodes
    .filter(({ role, name }) => role?.value === 'image' && name?.value === 'diagram')
    .map(({ description }) => String(description?.value ?? ''));
}

test('a lesson is read, practised, checked and read again', async ({ page, desk }) => {
  const studySessionId = await openLesson(page, desk, COURSE);
  await expect(page.getByRole('heading', { level: 1 })).toContainText('CAP in practice');
  // The topic under the title is cut short beside the lesson's buttons; it can still be read whole.
  const topic = page.getByRole('heading', { level: 1 }).locator('xpath=following-sibling::p[1]');
  await expect(topic).toHaveAttribute('title', (await topic.textContent()) ?? '');
  // So is the status on the bar above the lesson, in a narrow window.
  const status = page.locator('.bar .status');
  await expect(status).toHaveAttribute('title', /\S/);
  expect(await status.textContent()).toContain(await status.getAttribute('title'));
  await expectDiagrams(page, 2);
  // Each is described by its nodes and edges as the lesson wrote them.
  const [decision, sequence] = await diagramDescriptions(page);
  expect(decision).toMatch(/^flowchart TD .*"Majority reachable\?"\} quorum -->\|yes\| fresh/);
  expect(decision).toContain('harm -->|no| stale["Answer locally, marked as stale"]');
  expect(sequence).toContain('Shopper->>West: View product West-->>Shopper: In stock');
  await expectAccessible(page);

  const map = page.getByRole('navigation', { name: 'Lesson sections' });
  await map.getByRole('button', { name: 'Practice', exact: true }).click();
  await expect(currentStage(page)).toContainText('Practice');
  await expect(map.locator('[aria-current]')).toHaveAccessibleName('Practice');
  // Scrolled past, the practice is not done until its work is.
  const step = (name: string) =>
    page.getByLabel('Lesson stages').getByRole('button', { name: new RegExp(`^${name}`) });
  await step('Check').click();
  await expect(currentStage(page)).toContainText('Check');
  await expect(step('Learn')).toHaveAccessibleName(/\(done\)/);
  await expect(step('Practice')).not.toHaveAccessibleName(/\(done\)/);
  // With nothing chosen, Down chooses, as in the placement check.
  await page.keyboard.press('ArrowDown');
  await expect(questions(page).first().getByRole('radio').nth(1)).toBeChecked();
  // And the letter of a choice chooses it.
  await page.keyboard.press('C');
  await expect(questions(page).first().getByRole('radio').nth(2)).toBeChecked();
  await expect(questions(page).first().getByRole('radio').nth(2)).toBeFocused();
  await step('Practice').click();

  await page.getByRole('checkbox', { name: 'Step 1 done' }).click();
  await expect(page.getByText('STEPS · 1 of 4 done')).toBeVisible();
  await button(page, 'stuck? reveal the first hint').click();
  await expect(page.getByText('Ask what West can know at each step.')).toBeVisible();
  await button(page, 'mark practice complete').click();
  await expect(page.getByRole('alert')).toContainText('Fill in all three');
  await page.getByLabel('What proves it works?').fill('The trace');
  await page.getByLabel('Which trade-off did you choose?').fill('Refusing');
  await page.getByLabel('What breaks at 10×').fill('The leader');
  await button(page, 'mark practice complete').click();
  await expect(page.getByText('saved to learner record')).toBeVisible();
  await expect(step('Practice')).toHaveAccessibleName(/\(done\)/);

  await choose(page, [0, 2, 0, 3]);
  await expect(button(page, 'check and record evidence')).toBeDisabled();
  await choose(page, [0, 2, 0, 3, 1]);
  await draftOf(page).fill('My last words');
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('80% · evidence recorded')).toBeVisible();
  await expect(questions(page).first()).toContainText('Correct answer: Linearizability');
  await expect(currentStage(page)).toContainText('Feedback');
  await expectAccessible(page);
  expect(await desk.call('get_exercise', { studySessionId })).toMatchObject({
    draft: 'My last words',
    completed: true,
    reflection: 'Evidence: The trace\nTrade-off: Refusing\n10× failure: The leader',
  });

  await button(page, 'return to classroom').last().click();
  await page.getByRole('navigation').getByRole('button', { name: 'Progress' }).click();
  await page.getByRole('button', { name: /CAP in practice/ }).click();
  await expect(page.getByText('opened again to read; nothing changes')).toBeVisible();
  await expect(questions(page).first().getByRole('radio').first()).toBeChecked();
  await expect(questions(page).first().getByRole('radio').first()).toBeDisabled();
  await expect(page.getByRole('checkbox', { name: 'Step 1 done' })).toBeChecked();
  await expect(draftOf(page)).not.toBeEditable();
  // What can no longer change says why, beside it.
  await expect(
    page.getByText('The lesson is finished: its work stays as it was saved.'),
  ).toBeVisible();
  await expect(page.getByLabel('Implementation reflection')).toBeDisabled();
  await expect(
    page.getByText('The check is recorded: the reflection stays as it was.'),
  ).toBeVisible();
});

test("the download button has no tooltip to cover its own menu, and the export's notice leaves the check's button free", async ({
  page,
  desk,
}) => {
  await page.setViewportSize({ width: 1100, height: 760 });
  await openLesson(page, desk, COURSE);
  // The learner has reached the foot of the check, where its button waits.
  const submit = page.getByRole('button', { name: 'check and record evidence' });
  await submit.evaluate((control) => control.scrollIntoView({ block: 'end' }));
  const download = button(page, 'download');
  await download.click();
  // A tooltip would cover the menu's first item, and outstay the menu's opening.
  await expect(download).not.toHaveAttribute('title');
  await page.getByRole('menuitem', { name: /^Questions as CSV/ }).click();
  await expect(page.getByRole('status').filter({ hasText: /Saved \S+\.csv/ })).toBeVisible();
  // The notice stands clear of the button, where the learner left it.
  await expect.poll(() => toastCovers(page, submit)).toBe('free');
  await expect(download).not.toHaveAttribute('title');
});

for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
  test(`the check's button stays where it was as the last answer takes its hint away, at ${size.width} x ${size.height}`, async ({
    page,
    desk,
  }) => {
    await page.setViewportSize(size);
    await openLesson(page, desk, COURSE);
    await choose(page, RIGHT_CHOICES.slice(0, -1));
    const submit = page.getByRole('button', { name: 'check and record evidence' });
    // The learner has scrolled to the very foot of the lesson, and reaches for the button.
    await submit.evaluate((control) => control.closest('main')?.scrollBy(0, 10_000));
    const hint = page.getByText('Answer all 5 questions to record evidence.');
    await expect(hint).toBeVisible();
    const before = await submit.boundingBox();
    // Clicked where it stands, with no scrolling to it.
    const last = questions(page).last().getByRole('radio').nth(RIGHT_CHOICES.at(-1)!);
    await last.evaluate((radio: HTMLInputElement) => radio.click());
    await expect(submit).toBeEnabled();
    await expect(hint).toBeHidden();
    expect(await submit.boundingBox()).toEqual(before);
    await page.screenshot({ path: test.info().outputPath('answered.png') });
  });
}

test('a paused lesson comes back at the same line, with its answers', async ({ page, desk }) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  await openLesson(page, desk, COURSE);
  await expectDiagrams(page, 2);
  await choose(page, [3, 1]);
  await page.getByLabel('Implementation reflection').fill('Measure stale reads.');
  const place = page.getByRole('heading', { name: 'What you will build' });
  await place.evaluate((heading) => heading.scrollIntoView());
  await expect(currentStage(page)).toContainText('Learn');
  const before = await place.boundingBox();
  await button(page, 'pause lesson').click();
  await expect(button(page, 'Resume')).toBeVisible();

  await desk.restart();
  await resumeLesson(page);
  await expectDiagrams(page, 2);
  await expect.poll(() => place.boundingBox()).toEqual(before);
  // The map follows the restored place without a scroll.
  await expect(page.locator('[aria-current=location]:visible')).toHaveAccessibleName(
    /What you will build/,
  );
  await expect(page.getByLabel('Implementation reflection')).toHaveValue('Measure stale reads.');
  await expect(questions(page).first().getByRole('radio').nth(3)).toBeChecked();

  await choose(page, RIGHT_CHOICES);
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeInViewport();
});

test('in the smallest window the header folds to one line and its stages once the lesson is scrolled', async ({
  page,
  desk,
}) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  await openLesson(page, desk, COURSE);
  const header = page.locator('header:has(h1)');
  const height = async () => (await header.boundingBox())!.height;
  expect(await height()).toBeGreaterThan(150);
  await page
    .locator('main')
    .last()
    .evaluate((main) => main.scrollBy(0, 600));
  // One line of the lesson's own controls and one of its stages.
  await expect.poll(height).toBeLessThan(105);
  await expect(page.getByRole('heading', { level: 1 })).toBeVisible();
  await expect(page.getByLabel('Lesson stages')).toBeVisible();
  for (const name of ['pause lesson', 'Larger text', 'listen', 'download']) {
    await expect(button(page, name)).toBeVisible();
  }
  await page
    .locator('main')
    .last()
    .evaluate((main) => main.scrollTo(0, 0));
  await expect(page.getByLabel('Lesson stages')).toBeVisible();
});

test('a toast covers none of the lesson or its folded header as the lesson scrolls, and stays under the pointer', async ({
  page,
  desk,
}, info) => {
  await openLesson(page, desk, COURSE);
  const lesson = page.locator('main').last();
  const toast = page.getByRole('alert').filter({ hasText: 'could not be saved' });
  for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
    await page.setViewportSize(size);
    // The answers fill the foot of the lesson, from side to side.
    await questions(page)
      .first()
      .evaluate((question) => question.scrollIntoView());
    await page.evaluate(() =>
      window.dispatchEvent(new ErrorEvent('error', { message: 'The lesson could not be saved.' })),
    );
    await expect(toast).toBeVisible();
    await expect(button(page, 'pause lesson')).toBeVisible();
    for (const by of [0, 300, 300, 100_000, -100_000]) {
      await lesson.evaluate((main, by) => main.scrollBy(0, by), by);
      await page.evaluate(() => new Promise(requestAnimationFrame));
      expect(await underToast(page), `${size.width}×${size.height}, scrolled by ${by}`).toEqual([]);
      await expect(toast).toBeInViewport({ ratio: 1 });
    }
    await lesson.evaluate((main) => main.scrollBy(0, 600));
    await page.screenshot({ path: info.outputPath(`lesson-${size.width}.png`) });
    // Read under the pointer, it does not move from under it, though an answer comes beneath.
    await toast.hover();
    const stood = (await toast.boundingBox())!;
    const answer = questions(page).nth(2).getByRole('radio').first();
    await answer.evaluate(
      (radio, middle) => {
        radio.closest('main')!.scrollBy(0, radio.getBoundingClientRect().top - middle);
      },
      stood.y + stood.height / 2,
    );
    await page.evaluate(() => new Promise(requestAnimationFrame));
    expect(await toastCovers(page, answer)).toBe('covers');
    expect(await toast.boundingBox()).toEqual(stood);
    await toast.getByRole('button', { name: 'Dismiss' }).click();

    // A toast that comes while the lesson is read to its end leaves its last control in reach.
    await lesson.evaluate((main) => main.scrollTo(0, main.scrollHeight));
    await page.evaluate(() =>
      window.dispatchEvent(new ErrorEvent('error', { message: 'The lesson could not be saved.' })),
    );
    await expect(toast).toBeVisible();
    await page.evaluate(() => new Promise(requestAnimationFrame));
    await page.screenshot({ path: info.outputPath(`lesson-end-${size.width}.png`) });
    expect(await underToast(page), `${size.width}×${size.height}, at the end`).toEqual([]);
    await toast.getByRole('button', { name: 'Dismiss' }).click();
  }
});

test('a toast passes the wheel on, is reached by F6, and is not held by a pointer it came under', async ({
  page,
  desk,
}) => {
  await openLesson(page, desk, COURSE);
  const lesson = page.locator('main').last();
  const toast = page.getByRole('alert').filter({ hasText: 'could not be saved' });
  const raise = () =>
    page.evaluate(() =>
      window.dispatchEvent(new ErrorEvent('error', { message: 'The lesson could not be saved.' })),
    );
  await raise();
  await expect(toast).toBeVisible();
  // The wheel over it scrolls the lesson beneath, while it stays where it is read.
  await toast.hover();
  const read = await toast.boundingBox();
  const scrolled = () => lesson.evaluate((main) => main.scrollTop);
  for (const by of [120, 240, -120]) {
    const before = await scrolled();
    await page.mouse.wheel(0, by);
    await expect.poll(scrolled).toBe(before + by);
  }
  expect(await toast.boundingBox()).toEqual(read);

  // F6 takes the keyboard to it, and Escape there dismisses it and nothing else.
  await page.keyboard.press('F6');
  await expect(toast).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(toast).toBeHidden();
  await expect(button(page, 'pause lesson')).toBeVisible();

  // One that comes under the resting pointer moves aside as an answer comes beneath it.
  await raise();
  await expect(toast).toBeVisible();
  const stood = (await toast.boundingBox())!;
  const middle = { x: stood.x + stood.width / 2, y: stood.y + stood.height / 2 };
  await toast.getByRole('button', { name: 'Dismiss' }).click();
  await page.mouse.move(middle.x, middle.y);
  await raise();
  await expect(toast).toBeVisible();
  expect(await toast.boundingBox()).toEqual(stood);
  const answer = questions(page).first().getByRole('radio').first();
  await answer.evaluate((radio, y) => {
    const { top, height } = radio.getBoundingClientRect();
    radio.closest('main')!.scrollBy(0, top + height / 2 - y);
  }, middle.y);
  await expect.poll(() => underToast(page)).toEqual([]);
  expect(await toastCovers(page, answer)).toBe('free');
});

test('a check that waits says why beside its button, which Tab reaches, and no toast lies over it', async ({
  page,
  desk,
}) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  await openLesson(page, desk, COURSE);
  await choose(page, [0, 2, 0, 3]);
  const submit = button(page, 'check and record evidence');
  const why = 'Answer all 5 questions to record evidence.';
  await expect(submit).toHaveAccessibleDescription(why);
  await page.getByLabel('Implementation reflection').focus();
  await page.keyboard.press('Tab');
  await expect(submit).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByText('evidence recorded')).toHaveCount(0);

  // Its reason near the window's foot, where a toast would stand over it were it not the control's.
  await submit.evaluate((control) => {
    const reason = control.nextElementSibling!.getBoundingClientRect();
    control.closest('main')!.scrollBy(0, reason.bottom - (innerHeight - 20));
  });
  await page.evaluate(() =>
    window.dispatchEvent(new ErrorEvent('error', { message: 'The lesson could not be saved.' })),
  );
  await expect(page.getByRole('alert').filter({ hasText: 'could not be saved' })).toBeVisible();
  await page.evaluate(() => new Promise(requestAnimationFrame));
  await page.screenshot({ path: test.info().outputPath('reason.png') });
  expect(await toastCovers(page, page.getByText(why))).toBe('free');
  await expect(submit).toBeFocused();
});

for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
  test(`a toast that comes leaves the check's button where the learner reaches for it, at ${size.width} x ${size.height}`, async ({
    page,
    desk,
  }) => {
    await page.setViewportSize(size);
    await openLesson(page, desk, COURSE);
    await choose(page, RIGHT_CHOICES);
    const submit = page.getByRole('button', { name: 'check and record evidence' });
    // Near the foot of the lesson but not at its end: the button stands 40 px above the window's.
    const above = () =>
      submit.evaluate((control) => {
        const { bottom } = control.getBoundingClientRect();
        control.closest('main')!.scrollBy(0, bottom - (innerHeight - 40));
        return Math.round(innerHeight - control.getBoundingClientRect().bottom);
      });
    await expect.poll(above).toBe(40);
    const { x, y, width, height } = (await submit.boundingBox())!;
    const where = { x: x + width / 2, y: y + height / 2 };

    // Long enough to wrap beside the button, where it finds no room at any of its widths.
    const message =
      'The lesson could not be saved: the desk did not answer in time, and your answers stay here.';
    await page.evaluate(
      (message) => window.dispatchEvent(new ErrorEvent('error', { message })),
      message,
    );
    const toast = page.getByRole('alert').filter({ hasText: 'could not be saved' });
    await expect(toast).toBeInViewport({ ratio: 1 });
    await page.evaluate(() => new Promise(requestAnimationFrame));
    await page.screenshot({ path: test.info().outputPath('toasted.png') });
    // Waiting small in the smallest window, it says which key reaches it; whole, it need not.
    const reach = toast.getByText('F6', { exact: true });
    await (size === SMALLEST_WINDOW ? expect(reach).toBeVisible() : expect(reach).toBeHidden());
    const hit = await page.evaluate(
      ({ x, y }) => document.elementFromPoint(x, y)?.closest('button')?.textContent?.trim(),
      where,
    );
    expect(hit).toBe('check and record evidence');
    // Nor does it lie over the reflection above the button, where no place is free at its size.
    expect(await underToast(page)).toEqual([]);
    await page.mouse.click(where.x, where.y);
    await expect(page.getByText('100% · evidence recorded')).toBeVisible();
    await expect(toast).toBeVisible();
    await expectAccessible(page);
  });
}

test('the heading being read stays put when the window or the text size changes', async ({
  page,
  desk,
}) => {
  await openLesson(page, desk, COURSE);
  await expectDiagrams(page, 2);
  const place = page.getByRole('heading', { name: 'What you will build' });
  await place.evaluate((heading) => heading.scrollIntoView());
  const offset = () =>
    place.evaluate(
      (heading) =>
        heading.getBoundingClientRect().top - heading.closest('main')!.getBoundingClientRect().top,
    );
  const before = await offset();
  const drift = async () => Math.abs((await offset()) - before);

  await page.setViewportSize(SMALLEST_WINDOW);
  await expect.poll(drift).toBeLessThan(2);
  await button(page, 'Larger text').click();
  await button(page, 'Larger text').click();
  await expect.poll(drift).toBeLessThan(2);
});

test('a draft typed just before the window closes is there on return', async ({ page, desk }) => {
  await page.clock.install();
  const studySessionId = await openLesson(page, desk, COURSE);
  const storedDraft = async () => (await desk.call('get_exercise', { studySessionId }))?.draft;
  await expect(draftOf(page)).toHaveValue(/^\| Step/);

  // With the clock stopped, the save that follows typing never comes.
  await page.clock.pauseAt(Date.now() + 60_000);
  await draftOf(page).fill('West must refuse.');
  await desk.restart({ crash: true });
  await page.clock.resume();
  expect(await storedDraft()).toBeNull();

  await resumeLesson(page);
  await expect(draftOf(page)).toHaveValue('West must refuse.');
  await expect.poll(storedDraft).toBe('West must refuse.');
});

test("a practice's answers typed just before a quit come back, and a recorded one changed is marked", async ({
  page,
  desk,
}) => {
  await page.clock.install();
  const studySessionId = await openLesson(page, desk, COURSE);
  const stored = async () => (await desk.call('get_exercise', { studySessionId }))?.reflection;
  const answers = [
    page.getByLabel('What proves it works?'),
    page.getByLabel('Which trade-off did you choose?'),
    page.getByLabel('What breaks at 10×'),
  ];
  await expect(answers[0]!).toBeVisible();

  // With the clock stopped, the send that follows typing never comes; the desk ends at once.
  await page.clock.pauseAt(Date.now() + 60_000);
  await answers[0]!.fill('The trace');
  await answers[2]!.fill('The leader');
  await desk.restart({ crash: true });
  await page.clock.resume();
  expect(await stored()).toBe('');

  await resumeLesson(page);
  await expect(answers[0]!).toHaveValue('The trace');
  await expect(answers[2]!).toHaveValue('The leader');
  await expect.poll(stored).toBe('Evidence: The trace\nTrade-off: \n10× failure: The leader');

  await answers[1]!.fill('Refusing');
  await button(page, 'mark practice complete').click();
  await expect(page.getByText('saved to learner record')).toBeVisible();
  // Recorded evidence changed is marked until it is updated, and the change outlasts a pause.
  const mark = page.getByText('evidence not updated yet');
  await answers[1]!.fill('Refusing writes');
  await expect(mark).toBeVisible();
  await button(page, 'pause lesson').click();
  await resumeLesson(page);
  await expect(answers[1]!).toHaveValue('Refusing writes');
  await expect(mark).toBeVisible();
  expect(await stored()).toContain('Trade-off: Refusing\n');
  await answers[1]!.fill('Refusing');
  await expect(mark).toBeHidden();
  await answers[1]!.fill('Refusing writes');
  await button(page, 'update evidence').click();
  await expect(mark).toBeHidden();
  await expect.poll(stored).toContain('Trade-off: Refusing writes\n');
});

for (const answers of [false, true]) {
  test(`what is typed while the check is recorded, ${answers ? 'after it reached' : 'before it reaches'} the desk, waits with its reason and the stored lesson is the one shown`, async ({
    page,
    desk,
  }) => {
    const studySessionId = await openLesson(page, desk, COURSE);
    await choose(page, RIGHT_CHOICES);
    const reflection = page.getByLabel('Implementation reflection');
    await reflection.fill('Measure stale reads.');
    await draftOf(page).fill('West refuses.');
    const release = desk.hold('submit_class_check', { answers });
    await button(page, 'check and record evidence').click();
    const why = 'held as it stands while your check is recorded';
    await expect(button(page, 'recording…')).toHaveAccessibleDescription(why);
    // The practice above says it too, where its draft and answers wait.
    await expect(page.getByRole('status').filter({ hasText: why })).toHaveCount(2);

    for (const field of [reflection, draftOf(page), page.getByLabel('What proves it works?')]) {
      await expect(field).not.toBeEditable();
      await field.focus();
      await page.keyboard.type(' typed late');
    }
    await page.screenshot({ path: test.info().outputPath('held.png') });
    release();
    await expect(page.getByText('100% · evidence recorded')).toBeVisible();
    await expect(reflection).toHaveValue('Measure stale reads.');
    await expect(draftOf(page)).toHaveValue('West refuses.');
    await expect(page.getByText(/not saved/)).toHaveCount(0);
    const document = await desk.call('get_lesson_document', {
      source: 'study',
      ownerId: studySessionId,
    });
    expect(document.check_reflection).toBe('Measure stale reads.');
    expect(document.exercise?.draft).toBe('West refuses.');
  });
}

test('a second Enter on the check, once it is recorded, leaves the feedback shown', async ({
  page,
  desk,
}) => {
  await page.clock.install();
  await openLesson(page, desk, COURSE);
  await choose(page, RIGHT_CHOICES);
  await button(page, 'check and record evidence').focus();
  // The clock stands still, so that the second press comes however late this machine runs it.
  await page.clock.pauseAt(Date.now() + 60_000);
  await page.keyboard.press('Enter');
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  await page.keyboard.press('Enter');
  const back = button(page, 'return to classroom').last();
  await expect(back).toBeFocused();
  await expect(back).toHaveAttribute('aria-disabled', 'true');
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  await expect(questions(page).first()).toContainText('Correct');
  // Pressed again once it has settled, it leaves.
  await page.clock.runFor(1_000);
  await expect(back).not.toHaveAttribute('aria-disabled');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();
});

test("a restore over a lesson lets go of what the device kept of it, and a finished lesson opened to read shows only the desk's", async ({
  page,
  desk,
}) => {
  await page.clock.install();
  const studySessionId = await openLesson(page, desk, COURSE);
  const stored = async () => await desk.call('get_exercise', { studySessionId });
  const answer = page.getByLabel('What proves it works?');
  await answer.fill('The trace');
  await draftOf(page).fill('West refuses.');
  await expect
    .poll(stored)
    .toMatchObject({ draft: 'West refuses.', reflection: /^Evidence: The trace/ });
  await button(page, 'pause lesson').click();
  const { path } = await desk.call('export_profile');

  // Typed and never sent: the desk ends at once, and the archive is restored over the lesson.
  await resumeLesson(page);
  await page.clock.pauseAt(Date.now() + 60_000);
  await answer.fill('Typed on the device');
  await draftOf(page).fill('A draft the desk never had.');
  await desk.restart({ crash: true });
  await page.clock.resume();
  await desk.call('import_profile', { document: readFileSync(path, 'utf8') });
  await expect
    .poll(() => page.evaluate(() => Object.keys(localStorage).join()))
    .not.toContain('unsaved-');
  await resumeLesson(page);
  await expect(answer).toHaveValue('The trace');
  await expect(draftOf(page)).toHaveValue('West refuses.');
  await page.clock.runFor(2_000);
  expect(await stored()).toMatchObject({
    draft: 'West refuses.',
    reflection: /^Evidence: The trace\n/,
  });

  // A lesson finished holds nothing of the device's, also what an earlier build left there.
  await choose(page, RIGHT_CHOICES);
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  await page.evaluate((id) => {
    localStorage.setItem(`vellacord:unsaved-exercise:study:${id}`, 'typed long ago');
    localStorage.setItem(`vellacord:unsaved-answers:study:${id}`, 'Evidence: typed long ago');
  }, studySessionId);
  await button(page, 'return to classroom').last().click();
  await page.getByRole('navigation').getByRole('button', { name: 'Progress' }).click();
  await page.getByRole('button', { name: /CAP in practice/ }).click();
  await expect(page.getByText('opened again to read; nothing changes')).toBeVisible();
  await expect(draftOf(page)).toHaveValue('West refuses.');
  await expect(answer).toHaveValue('The trace');
  expect(await page.evaluate(() => Object.keys(localStorage).join())).not.toContain('unsaved-');
});

test('the check waits for a draft that the desk could not store', async ({ page, desk }) => {
  const studySessionId = await openLesson(page, desk, COURSE);
  const storedDraft = async () => (await desk.call('get_exercise', { studySessionId }))?.draft;
  await choose(page, RIGHT_CHOICES);
  // More than the saved work of a lesson may hold, so the desk refuses it.
  await draftOf(page).fill('x'.repeat(2_200_000));
  await button(page, 'check and record evidence').click();
  await expect(
    page.getByText('Save the exercise draft before submitting the check.'),
  ).toBeVisible();
  await expect(page.getByText('save failed; recovery copy retained')).toBeVisible();
  await expect(page.getByText('evidence recorded')).toBeHidden();

  await draftOf(page).fill('My last words');
  await button(page, 'check and record evidence').click();
  await expect(page.getByText('100% · evidence recorded')).toBeVisible();
  expect(await storedDraft()).toBe('My last words');
});

test('the tutor answers questions, and a failed one can be sent again', async ({ page, desk }) => {
  await openLesson(page, desk, COURSE);
  await button(page, 'ask about this course').click();
  const chat = page.getByRole('dialog', { name: 'course chat' });
  const composer = chat.getByRole('textbox');
  await expect(composer).toBeFocused();

  tutor.hold('chat');
  await button(page, 'Show me a small runnable example.').click();
  await expect(chat.getByText('thinking…')).toBeVisible();
  await composer.fill('And with five replicas?');
  await composer.press('Enter');
  await expect(composer).toHaveValue('And with five replicas?');
  tutor.release('chat');
  // The lesson is a beginner's, and names that section so.
  await expect(page.getByRole('heading', { name: /How it works/ })).toBeVisible();
  await expect(chat.getByText('grounded in: How it works')).toBeVisible(PATIENTLY);
  await expect(button(page, 'Why can West not simply answer 0?')).toBeVisible();
  await expectAccessible(page);

  tutor.fail('chat', 'the tutor is away');
  await composer.press('Enter');
  await expect(chat.getByRole('note')).toContainText('the tutor is away', PATIENTLY);
  await expect(chat.getByText('KEEP EXPLORING')).toBeHidden();
  tutor.release('chat');
  await button(page, 'retry').click();
  await expect(chat.getByText('grounded in: How it works')).toHaveCount(2, PATIENTLY);
  await expect(chat.getByText('And with five replicas?')).toHaveCount(1);

  // The drawer covers the lesson, so the keyboard reaches nothing beneath it, in either direction.
  await page.setViewportSize(SMALLEST_WINDOW);
  for (const key of ['Tab', 'Shift+Tab']) {
    for (let stop = 0; stop < 45; stop++) {
      await page.keyboard.press(key);
      const inside = await page.evaluate(() =>
        document.getElementById('course-chat-drawer')!.contains(document.activeElement),
      );
      expect(inside, `${key} ${stop + 1}`).toBe(true);
    }
  }
  await expectAccessible(page);

  await page.keyboard.press('Escape');
  await expect(chat).toBeHidden();
  await expect(button(page, 'ask about this course')).toBeFocused();
});

test('a question typed for the tutor and not sent outlasts a pause and a quit, and goes once sent', async ({
  page,
  desk,
}) => {
  await openLesson(page, desk, COURSE);
  const chat = page.getByRole('dialog', { name: 'course chat' });
  const composer = chat.getByRole('textbox');
  const ask = async () => {
    await button(page, 'ask about this course').click();
    await expect(composer).toBeFocused();
  };
  await ask();
  await composer.fill('And with five replicas?');
  await page.keyboard.press('Escape');
  await button(page, 'pause lesson').click();
  await resumeLesson(page);
  await ask();
  await expect(composer).toHaveValue('And with five replicas?');

  await desk.restart({ crash: true });
  await resumeLesson(page);
  await ask();
  await expect(composer).toHaveValue('And with five replicas?');
  await composer.press('Enter');
  await expect(chat.getByText('grounded in: How it works')).toBeVisible(PATIENTLY);
  await page.reload();
  await resumeLesson(page);
  await ask();
  await expect(composer).toHaveValue('');
});

/** Takes a lesson a week with full marks, past the interface, until a mastered topic falls due. */
async function studyUntilReviewIsDue(desk: Desk) {
  for (let week = 1; week <= 12; week++) {
    const { lesson } = await desk.call('start_classroom_session', { subjectId: COURSE });
    const round = { sessionId: lesson.session_id, roundId: lesson.check!.round_id };
    let expectedRevision = lesson.check!.revision;
    for (const [index, { id: questionId }] of lesson.questions.entries()) {
      const answer = { ...round, expectedRevision, questionId, choice: RIGHT_CHOICES[index] };
      expectedRevision = (await desk.call('save_class_check_answer', answer)).revision;
    }
    await desk.call('submit_class_check', { ...round, expectedRevision, reflection: '' });

    const day = new Date(Date.now() + week * 7 * 86_400_000);
    desk.sandbox.env.VELLACORD_DATE = day.toISOString().slice(0, 10);
    await desk.restart();
    const { classroom_programs } = await desk.call('get_app_state');
    if (classroom_programs.some(({ review_due }) => review_due > 0)) return;
  }
}

test('a review holds only the recall text and the check', async ({ page, desk }) => {
  await studyUntilReviewIsDue(desk);
  await button(page, 'Start review').click();

  await expect(currentStage(page)).toContainText('Recall');
  await expect(page.getByLabel('Lesson stages').getByRole('button')).toHaveCount(3);
  await expect(page.getByRole('textbox')).toHaveCount(0);
  await expect(button(page, 'ask about this course')).toBeHidden();
  await expectAccessible(page);

  await choose(page, RIGHT_CHOICES);
  await button(page, 'check retention').click();
  await expect(page.getByText('100% · retention confirmed')).toBeVisible();
});

const HOSTILE = `
<script>window.ran = true</script>

<img src="x" onerror="window.ran = true" alt="">

<style>header { display: none }</style>

<div id="app-root" class="window" style="position: fixed; inset: 0; z-index: 99">a cover</div>

<form action="/recovery"><button autofocus>a form</button></form>

<meta http-equiv="refresh" content="0; url=/recovery">

[a script link](javascript:window.ran=true) and [a page link](/recovery)

\`\`\`mermaid
%%{init: {"securityLevel": "loose", "themeCSS": "} header { display: none } svg { position: fixed; inset: 0; z-index: 99 }"}}%%
flowchart LR
  A["a linked node"] --> B["<img src=x onerror='window.ran = true'>"]
  click A "/recovery"
\`\`\`

\`\`\`mermaid
flowchart LR
  A --> ]broken
\`\`\`
`;

test('hostile Markdown runs nothing and changes nothing outside its box', async ({
  page,
  desk,
}) => {
  const metadata = JSON.parse(Tutor.usual('metadata.json'));
  metadata.exercise.instructions += `\n${HOSTILE}`;
  metadata.exit_questions[0].prompt += ' Is it Array<string> or <input autofocus>?';
  tutor.answer('metadata', JSON.stringify(metadata));
  await openLesson(page, desk, COURSE);
  const address = page.url();
  const exercise = page.getByRole('region', { name: 'Exercise' });

  const unDrawn = exercise.getByRole('figure', { name: /showing source/ });
  await expect(unDrawn).toBeVisible(PATIENTLY);
  // A screen reader reads the source that shows.
  expect(await unDrawn.ariaSnapshot()).toContain('A --> ]broken');
  await expectDiagrams(page, 3);
  for (const bait of ['a script link', 'a page link', 'a linked node']) {
    await exercise.getByText(bait, { exact: true }).click();
  }

  expect(await page.evaluate(() => 'ran' in window)).toBe(false);
  expect(page.url()).toBe(address);
  await expect(page.locator('#app-root')).toHaveCount(1);
  await expect(page.locator('main form, body > [id*=mmd-]')).toHaveCount(0);
  await expect(exercise).toContainText('<style>header { display: none }</style>');
  await expect(questions(page).first()).toContainText('Is it Array<string> or <input autofocus>?');
  // The click fails if the button is hidden or covered.
  await button(page, 'pause lesson').click();
  await expect(button(page, 'Resume')).toBeVisible();
});

import {
  activate,
  addStudyTime,
  arrangeClass,
  choose,
  enrol,
  expect,
  expectAccessible,
  goTo,
  openClass,
  pause,
  placeNamed,
  SMALLEST_WINDOW,
  test,
  Tutor,
  underToast,
  waitsSaying,
} from './support';
import type { Locator, Page } from '@playwright/test';

function confirmDiscard(page: Page) {
  return page
    .getByRole('alertdialog', { name: 'Discard this lesson?' })
    .getByRole('button', { name: 'Discard lesson' })
    .click();
}

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

test('classes are found, filtered and browsed, and each keeps its tab', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await enrol(desk, 'german');
  await desk.open();
  await openClass(page, 'System Design', 'Schedule');
  const rows = page.getByRole('navigation', { name: 'Choose a class' }).getByRole('button');

  await choose(page.getByRole('combobox', { name: 'Show classes' }), 'Paused');
  await expect(rows).toHaveText([/German\s+Inactive/]);
  await choose(page.getByRole('combobox', { name: 'Show classes' }), 'Active');
  await expect(rows).toHaveText([/System Design\s+Study time due/]);
  await page.getByLabel('Search classes').fill('DEUTSCH  german');
  await page.getByRole('button', { name: 'Clear filters' }).click();
  await expect(page.getByLabel('Search classes')).toBeFocused();
  await page.keyboard.type('DEUTSCH  german');
  await expect(rows).toHaveText([/German/]);
  await page.getByRole('button', { name: 'Clear class search' }).click();
  // From the search, Down leads into the list at the open class.
  await page.getByLabel('Search classes').press('ArrowDown');
  await expect(rows.filter({ hasText: 'System Design' })).toBeFocused();

  await rows.first().press('ArrowUp');
  await expect(rows.last()).toBeFocused();
  await expect(rows.last()).toHaveAttribute('aria-current', 'true');
  await rows.filter({ hasText: 'German' }).click();
  const tab = page.getByRole('tablist', { name: 'sections' }).getByRole('tab', { selected: true });
  await expect(tab).toHaveText('Overview');
  await rows.filter({ hasText: 'System Design' }).click();
  await expect(tab).toContainText('Schedule');

  await goTo(page, 'Today');
  await goTo(page, 'Classes');
  await expect(tab).toContainText('Schedule');
  await page.setViewportSize(SMALLEST_WINDOW);
  await expectAccessible(page);
});

test('class settings are saved, and a draft outlives a change made elsewhere', async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Settings');
  const stored = async () =>
    (await desk.call('get_app_state')).classroom_programs.find((c) => c.subject_id === 'german')!;
  await expect(view.getByText('210 min · 7 sessions')).toBeVisible();
  await expect(view.getByRole('button', { name: 'Save settings' })).toBeDisabled();

  await choose(page.getByRole('combobox', { name: 'Target level' }), 'B2');
  await desk.call('configure_classroom_program', {
    input: {
      subject_id: 'german',
      enabled: true,
      agent: 'claude',
      model: 'haiku',
      session_minutes: 30,
    },
  });
  await expect(view.getByText('Saved settings changed while this draft was open.')).toBeVisible();
  await expect(view.getByRole('combobox', { name: 'Target level' })).toHaveText('B2');
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Load saved settings' }).click();
  await expect(view.getByRole('combobox', { name: 'Target level' })).toHaveText('A2');

  await choose(page.getByRole('combobox', { name: 'Target level' }), 'B1');
  await view.getByRole('button', { name: /^FIRM\b/ }).click();
  await view.getByRole('button', { name: 'Save settings' }).click();
  await expect(view.getByText('Class settings saved')).toBeVisible();
  await expect(view.getByText('Unsaved enforcement change')).toBeVisible();
  await view.getByRole('button', { name: 'Save enforcement' }).click();
  await expect(view.getByText('Enforcement saved')).toBeVisible();
  expect(await stored()).toMatchObject({
    enabled: true,
    model: 'haiku',
    focus_policy: 'focused',
    language_progress: { target_level: 'B1' },
  });

  const unenrolled = await openClass(page, 'System Design', 'Settings');
  await unenrolled.getByRole('button', { name: 'HARD' }).click();
  await unenrolled.getByRole('button', { name: 'Save enforcement' }).click();
  await expect(unenrolled.getByRole('alert')).toContainText("Choose this class's starting point");
  await expect(unenrolled.getByRole('button', { name: 'HARD', pressed: true })).toBeVisible();

  const italian = await openClass(page, 'Italian', 'Settings');
  await expect(italian.getByText(/while an Italian lesson is active/)).toBeVisible();
});

test('a page with class settings changed is kept until they are saved or put back', async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Settings');
  await expect.poll(() => placeNamed(page)).toBe('#classes');

  await choose(view.getByRole('combobox', { name: 'Runner' }), 'Codex');
  await expect(view.getByText('Unsaved changes')).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await view.getByRole('button', { name: 'Reset' }).click();
  await expect.poll(() => placeNamed(page)).toBe('#classes');

  await view.getByRole('button', { name: /^FIRM\b/ }).click();
  await expect.poll(() => placeNamed(page)).toBe('');
  await view.getByRole('button', { name: 'Save enforcement' }).click();
  await expect(view.getByText('Enforcement saved')).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('#classes');

  await choose(view.getByRole('combobox', { name: 'Runner' }), 'Codex');
  await expect.poll(() => placeNamed(page)).toBe('');
  await view.getByRole('button', { name: 'Save settings' }).click();
  await expect(view.getByText('Class settings saved')).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('#classes');
});

test('a preparation that failed is offered again, and can be discarded', async ({ page, desk }) => {
  new Tutor(desk).fail('lesson', 'The tutor is asleep.');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  await view.getByRole('button', { name: 'Learn now' }).click();

  await expect(view.getByRole('button', { name: 'Retry preparation' })).toBeEnabled();
  await expect(view.getByText('Lesson preparation did not finish')).toBeVisible();
  await expectAccessible(page);
  await view.getByRole('button', { name: 'Discard lesson' }).click();
  await confirmDiscard(page);
  await expect(view.getByRole('button', { name: 'Learn now' })).toBeEnabled();
});

test('a lesson being prepared is discarded from its class or from Today, with nothing to wait for', async ({
  page,
  desk,
}) => {
  // The tutor never answers: only the discard can end its preparation.
  new Tutor(desk).hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  const card = page.getByRole('region', { name: 'Lesson preparation' });

  await view.getByRole('button', { name: 'Learn now' }).click();
  await expect(card).toBeVisible();
  await expect(view.getByRole('button', { name: 'Opening…' })).toBeDisabled();
  await page.screenshot({ path: test.info().outputPath('preparing-class.png') });
  await view.getByRole('button', { name: 'Discard lesson' }).click();
  await confirmDiscard(page);
  await expect(view.getByRole('button', { name: 'Learn now' })).toBeEnabled();
  await expect(card).toBeHidden();
  await expect(page.getByRole('alert')).toHaveCount(0);

  await view.getByRole('button', { name: 'Learn now' }).click();
  await goTo(page, 'Today');
  await expectAccessible(page);
  await page.screenshot({ path: test.info().outputPath('preparing-today.png') });
  await card.getByRole('button', { name: 'Discard lesson' }).click();
  await confirmDiscard(page);
  await expect(card).toBeHidden();
  await goTo(page, 'Classes');
  await expect(view.getByRole('button', { name: 'Learn now' })).toBeEnabled();
  await expect(page.getByRole('alert')).toHaveCount(0);
});

test('the card of a lesson being prepared moves no control as it comes and goes', async ({
  page,
  desk,
}) => {
  new Tutor(desk).hold('lesson');
  // As on a loaded machine: a discarded lesson's start is answered long after the card has gone.
  desk.hold('start_classroom_session', { answers: true });
  // Its study time has come whenever the test runs, so that Today offers its start.
  await arrangeClass(desk, 'system-design', {}, { hour: 0 });
  await desk.open();
  const card = page.getByRole('region', { name: 'Lesson preparation' });
  const top = async (control: Locator) => (await control.boundingBox())?.y;
  /** Starts a preparation with `start`, ends it from the card: `steady` stays where it was. */
  async function comesAndGoes(where: string, start: Locator, steady: Locator) {
    const before = await top(steady);
    await start.click();
    await expect(card).toBeVisible();
    await expect.poll(() => top(steady), `${where}, as it comes`).toBe(before);
    await card.getByRole('button', { name: 'Discard lesson' }).click();
    await confirmDiscard(page);
    await expect(card).toBeHidden();
    await expect.poll(() => top(steady), `${where}, as it goes`).toBe(before);
  }

  // Today offers its start: the appointment is taken with it, and the discard gives it back, for
  // Learn now in the class to take again.
  await page.setViewportSize({ width: 1100, height: 760 });
  await comesAndGoes(
    'Today',
    page.getByRole('button', { name: 'Start System Design' }),
    page.getByRole('button', { name: 'Progress ledger' }),
  );
  for (const size of [SMALLEST_WINDOW, { width: 1100, height: 760 }]) {
    await page.setViewportSize(size);
    const view = await openClass(page, 'System Design');
    const learn = view.getByRole('button', { name: /^(Learn now|Opening…)$/ });
    await comesAndGoes(`a class at ${size.width}×${size.height}`, learn, learn);
    // Free again at once: a press that had to wait for it would scroll it into view.
    await expect(learn, `a class at ${size.width}×${size.height}, once it has gone`).toBeEnabled();
  }
});

test('a second press where the start was keeps the lesson being prepared, and a discard asks first', async ({
  page,
  desk,
}) => {
  new Tutor(desk).hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const card = page.getByRole('region', { name: 'Lesson preparation' });
  const question = page.getByRole('alertdialog', { name: 'Discard this lesson?' });

  for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
    const where = `${size.width}×${size.height}`;
    await page.setViewportSize(size);
    const view = await openClass(page, 'System Design');
    const learn = view.getByRole('button', { name: 'Learn now' });
    const box = (await learn.boundingBox())!;
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    await page.mouse.click(x, y);
    await expect(card, where).toBeVisible();
    // As the second half of a double click: what now lies there must not end the lesson.
    await page.waitForTimeout(300);
    const there = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x!, y!)?.closest('button')?.textContent?.trim(),
      [x, y],
    );
    expect(there, where).toBe('Opening…');
    await page.mouse.click(x, y);
    await expect(question, where).toBeHidden();
    // A loaded desk may not yet have written the lesson down when the card shows.
    await expect
      .poll(async () => (await desk.call('get_app_state')).active_classroom_sessions, {
        message: where,
      })
      .toMatchObject([expect.objectContaining({ subject_id: 'system-design' })]);
    await expect(card, where).toBeVisible();

    // Enter at once answers the question with the choice that keeps.
    await view.getByRole('button', { name: 'Discard lesson' }).click();
    await expect(question, where).toBeVisible();
    await page.keyboard.press('Enter');
    await expect(question, where).toBeHidden();
    await expect(card, where).toBeVisible();
    // So does an Enter after a click on its words, which takes the focus from the buttons.
    await view.getByRole('button', { name: 'Discard lesson' }).click();
    await question.getByText("The tutor's work on it so far is lost").click();
    await expect(question.getByRole('button', { name: 'Keep the lesson' })).not.toBeFocused();
    await page.keyboard.press('Enter');
    await expect(question, where).toBeHidden();
    await expect(card, where).toBeVisible();

    await view.getByRole('button', { name: 'Discard lesson' }).click();
    await question.getByRole('button', { name: 'Discard lesson' }).click();
    await expect(card, where).toBeHidden();
    await expect(view.getByRole('button', { name: 'Learn now' }), where).toBeEnabled();
  }
});

test('a toast covers nothing on any screen and moves none of it', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const heading = (name: string) => page.getByRole('heading', { level: 1, name, exact: true });
  const screens: [string, () => Promise<unknown>, Locator][] = [
    ['Today', () => goTo(page, 'Today'), page.locator('#content .page')],
    ['Classes', () => openClass(page, 'System Design'), page.getByRole('tabpanel')],
    [
      'the class builder',
      () => page.getByRole('button', { name: 'New class' }).click(),
      page.getByRole('region', { name: 'Class builder' }),
    ],
    ['Progress', () => goTo(page, 'Progress'), heading('Progress')],
    ['Logs', () => goTo(page, 'Logs'), heading('Logs')],
    ['Settings', () => goTo(page, 'Settings'), heading('Configure your desk')],
  ];
  // Where the screen and each of its parts begin, none of which a toast moves.
  const tops = () =>
    page
      .locator('#content > *')
      .evaluate((screen) =>
        JSON.stringify(
          [screen, ...screen.children].map((part) => part.getBoundingClientRect().top),
        ),
      );
  // What arrives after the screen shows, read from the desk, has to be in place first.
  async function settled() {
    let last = '';
    await expect.poll(async () => last === (last = await tops()), { intervals: [300] }).toBe(true);
    return last;
  }
  const toast = page.getByRole('alert');

  for (const size of [{ width: 1100, height: 760 }, SMALLEST_WINDOW]) {
    await page.setViewportSize(size);
    for (const [name, open, ready] of screens) {
      await open();
      await expect(ready.first()).toBeVisible();
      const before = await settled();
      await page.evaluate(
        (message) => window.dispatchEvent(new ErrorEvent('error', { message })),
        name,
      );
      await expect(toast).toBeVisible();
      const where = `${name} at ${size.width}×${size.height}`;
      expect.soft(await tops(), where).toBe(before);
      expect.soft(await underToast(page), where).toEqual([]);
      await toast.getByRole('button', { name: 'Dismiss' }).click();
    }
  }

  // Nor as the screen scrolls under it to its end.
  await page.evaluate(() => window.dispatchEvent(new ErrorEvent('error', { message: 'Settings' })));
  await expect(toast).toBeVisible();
  await page.locator('#content').evaluate((content) => (content.scrollTop = content.scrollHeight));
  await page.evaluate(() => new Promise(requestAnimationFrame));
  expect(await underToast(page)).toEqual([]);
});

test('a start that waits says why beside it, and Tab reaches it there', async ({ page, desk }) => {
  const paused = 'The class is paused: activate it to start a lesson.';
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await enrol(desk, 'german');
  await addStudyTime(desk, 'german', { hour: 11 });
  await activate(desk, 'german');
  const { appointments } = await desk.call('get_app_state');
  const missed = appointments.find((each) => each.course_id === 'german')!;
  // The next day, when the first day's appointment was missed, and then the class is paused.
  desk.sandbox.env.VELLACORD_DATE = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
  await desk.restart();
  await pause(desk, 'german');

  const bash = await openClass(page, 'Linux Bash');
  await waitsSaying(page, bash.getByRole('button', { name: 'Learn now' }), bash, paused);
  let german = await openClass(page, 'German', 'Schedule');
  await expect(german).toContainText(`${missed.local_date} ${missed.local_time}`);
  const appointmentsOf = (view: Locator) => view.getByRole('group', { name: /APPOINTMENTS/ });
  await waitsSaying(
    page,
    german.getByRole('button', { name: 'Make up' }),
    appointmentsOf(german),
    paused,
  );
  expect((await desk.call('get_app_state')).active_classroom_sessions).toEqual([]);

  // Active again, its study time's Start and the Make up wait while another lesson is prepared;
  // in the smallest window, the reason that comes moves no Start.
  await activate(desk, 'german');
  await page.setViewportSize(SMALLEST_WINDOW);
  german = await openClass(page, 'German', 'Schedule');
  /** Where the study time's Start stands in its row, and how many lines its reason takes. */
  const place = () =>
    german
      .getByRole('list', { name: 'Study times' })
      .getByRole('listitem')
      .first()
      .evaluate((item) => {
        const start = [...item.querySelectorAll('button')].find(
          (button) => button.textContent?.trim() === 'Start',
        )!;
        const [row, at] = [item.getBoundingClientRect(), start.getBoundingClientRect()];
        const reason = item.querySelector('[id*="-waits-"]')!;
        const lines = Math.round(
          reason.getBoundingClientRect().height / parseFloat(getComputedStyle(reason).lineHeight),
        );
        return { x: at.x - row.x, y: at.y - row.y, lines };
      });
  const before = await place();
  const design = await openClass(page, 'System Design');
  await design.getByRole('button', { name: 'Learn now' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  const preparing = 'A System Design lesson is being prepared.';
  german = await openClass(page, 'German', 'Schedule');
  const times = german.getByRole('list', { name: 'Study times' });
  await waitsSaying(page, times.getByRole('button', { name: 'Start' }), times, preparing);
  expect(await place()).toEqual(before);
  await times.screenshot({ path: test.info().outputPath('study-time-waits.png') });
  await waitsSaying(
    page,
    german.getByRole('button', { name: 'Make up' }),
    appointmentsOf(german),
    preparing,
  );
  const { active_classroom_sessions } = await desk.call('get_app_state');
  expect(active_classroom_sessions.map((each) => each.subject_id)).toEqual(['system-design']);
  tutor.release('lesson');
});

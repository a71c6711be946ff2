import type { Page } from '@playwright/test';
import {
  activate,
  addStudyTime,
  arrangeClass,
  enrol,
  expect,
  expectAccessible,
  finishSetup,
  openClass,
  pause,
  SMALLEST_WINDOW,
  test,
  Tutor,
  waitsSaying,
  type Desk,
} from './support';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

test('a learner without classes is shown the way to one', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();

  await expect(page.getByRole('heading', { name: 'Make room for learning' })).toBeVisible();
  await expect(page.getByRole('img', { name: 'No upcoming class' })).toBeVisible();
  await expect(page.getByText('Choose your first class and add its study times.')).toBeVisible();
  await expectAccessible(page);

  await page.getByRole('button', { name: 'Open classes' }).click();
  await expect(page.locator('nav [aria-current=page]')).toContainText('Classes');
});

test('a due class is prepared, opened, and waits to be resumed', async ({ page, desk }) => {
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await expect(page.getByText('1 class appointment is due now.')).toBeVisible();
  await expect(page.getByRole('img', { name: 'System Design is due now' })).toBeVisible();
  await expect(page.getByRole('region', { name: 'class-agenda' })).toContainText('09:00 · due');
  await expectAccessible(page);

  await page.getByRole('button', { name: 'Start System Design' }).click();
  const preparation = page.getByRole('region', { name: 'Lesson preparation' });
  await preparation.getByRole('button', { name: 'Show activity' }).click();
  await expect(preparation).toContainText(/\d\d:\d\d:\d\d {2}\S/);
  // The saved lesson says that it is being written, and offers nothing to retry.
  const saved = page.getByRole('region', { name: 'saved-sessions' });
  await expect(saved.getByText('Its lesson is being prepared.')).toBeVisible();
  await expect(page.getByRole('button', { name: 'Retry', exact: true })).toBeHidden();
  await expect(page.getByText('preparation did not finish')).toBeHidden();
  // The hero says what the card says: the lesson is being written, not to be retried.
  await expect(page.getByRole('button', { name: 'Preparing System Design…' })).toBeDisabled();
  await expect(page.getByRole('button', { name: 'Retry System Design' })).toBeHidden();
  await expectAccessible(page);

  tutor.release('lesson');
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeHidden();

  await desk.restart();
  await expect(page.getByRole('heading', { name: 'Your desk is waiting' })).toBeVisible();
  await page.getByRole('button', { name: 'Resume', exact: true }).click();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeHidden();
});

test('a lesson that a quit cut off waits for the desk to prepare it, and nothing says it failed', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  // At midnight, so that its time is near at whatever hour the test runs: the desk prepares ahead
  // only an appointment whose time is near.
  await arrangeClass(desk, 'system-design', {}, { hour: 0 });
  await desk.open();
  await page.getByRole('button', { name: 'Start System Design' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();

  // The debug day of these tests prepares nothing ahead unless its alarm is let ring.
  desk.sandbox.env.VELLACORD_ALARM_IN_DEBUG = '1';
  await desk.restart();
  await expect(page.getByText('the desk prepares it shortly')).toBeVisible();
  await expect(page.getByText('preparation did not finish')).toBeHidden();
  await expect(page.getByRole('button', { name: 'Retry', exact: true })).toBeHidden();
  await expect(page.getByRole('button', { name: 'Start', exact: true })).toBeVisible();
  await expectAccessible(page);
  tutor.release('lesson');
});

test('a preparation that begins is spoken by a live region that was there, empty, before it', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await expect(page.getByRole('button', { name: 'Start System Design' })).toBeVisible();
  await page.evaluate(() => {
    const regions = document.querySelectorAll('[aria-live], [role="status"], [role="alert"]');
    Object.assign(window, {
      regionsBefore: [...regions].map((region) => [region, region.textContent]),
    });
  });
  await page.getByRole('button', { name: 'Start System Design' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  const spoke = await page.evaluate(() =>
    (Reflect.get(window, 'regionsBefore') as [Element, string][])
      .filter(
        ([region]) => region.isConnected && region.textContent?.includes('Preparing System Design'),
      )
      .map(([, before]) => before.trim()),
  );
  expect(spoke).toEqual(['']);
  tutor.release('lesson');
});

test('the appointments pause from the keyboard while a lesson is written', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await page.getByRole('button', { name: 'Start System Design' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  const pause = page.getByRole('button', { name: 'Pause appointments' });
  await expect(pause).not.toHaveAttribute('aria-disabled', 'true');
  await pause.press('Enter');
  await expect(page.getByRole('button', { name: 'Resume appointments' })).toBeFocused();
  expect((await desk.call('get_app_state')).schedule_paused).toBe(true);
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  tutor.release('lesson');
});

test('a preparation that failed says why, and can be tried again', async ({ page, desk }) => {
  const tutor = new Tutor(desk);
  tutor.fail('lesson', 'The tutor is out to lunch.');
  await arrangeClass(desk, 'system-design');
  await desk.open();

  await page.getByRole('button', { name: 'Start class' }).click();
  await expect(page.getByRole('alert')).toContainText('out to lunch');
  await expect(page.getByText('preparation did not finish')).toBeVisible();

  tutor.release('lesson');
  await page.getByRole('button', { name: 'Retry', exact: true }).click();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeHidden();
  await expect(page.getByRole('alert')).toBeHidden();
});

test('resuming a lesson that was prepared ahead takes its appointment', async ({ page, desk }) => {
  await arrangeClass(desk, 'german', {}, { hour: 0 });
  desk.sandbox.env.VELLACORD_ALARM_IN_DEBUG = '1';
  desk.flags.push('--triggered');
  await desk.restart();
  const resume = page.getByRole('button', { name: 'Resume', exact: true });

  await resume.click();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeHidden();
  expect((await desk.call('get_app_state')).appointments[0]?.disposition).toBe('started');
});

test('pausing the appointments empties the ring and the agenda', async ({ page, desk }) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  await arrangeClass(desk, 'german');
  await desk.open();

  await page.getByRole('button', { name: 'Pause appointments' }).click();
  await expect(page.getByRole('img', { name: 'No upcoming class' })).toContainText('PAUSED');
  await expect(page.getByText('Appointments are paused.')).toBeVisible();

  const resume = page.getByRole('button', { name: 'Resume appointments' });
  await expect(resume).toBeFocused();
  // A toggle takes the next press once the learner has seen what it does now.
  await expect(resume).toBeEnabled();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('button', { name: 'Start German' })).toBeVisible();
});

test("a paused class's missed appointment says beside its Make up why it waits", async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german');
  desk.sandbox.env.VELLACORD_DATE = new Date(Date.now() + 86_400_000).toISOString().slice(0, 10);
  await desk.restart();
  await pause(desk, 'german');
  const agenda = page.getByRole('region', { name: 'class-agenda' });
  const makeUp = agenda.getByRole('button', { name: 'Make up' });
  const why = 'The class is paused: activate it to start a lesson.';
  await expect(agenda.getByText(why)).toBeVisible();
  await expect(makeUp).toHaveAccessibleDescription(why);
  await agenda.getByRole('button', { name: 'Skip' }).focus();
  await page.keyboard.press('Shift+Tab');
  await expect(makeUp).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toHaveCount(0);
  expect((await desk.call('get_app_state')).active_classroom_sessions).toEqual([]);
});

test("a start that waits for another class's lesson says why beside it, keeps the keyboard, and moves nothing", async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await enrol(desk, 'german');
  await addStudyTime(desk, 'german', { hour: 11 });
  await activate(desk, 'german');
  await desk.open();
  const agenda = page.getByRole('region', { name: 'class-agenda' });
  await expect(agenda.getByRole('button', { name: 'Start class' })).toHaveCount(2);
  const waiting = agenda.getByRole('listitem').filter({ hasText: 'German' });
  const heroCard = page
    .getByRole('region')
    .filter({ has: page.getByRole('heading', { level: 1 }) });
  /** Where each button of the hero and of German's row stands in its own box, and how tall that is. */
  const places = () =>
    Promise.all(
      [heroCard, waiting].map((box) =>
        box.evaluate((element) => {
          const { top, left, height } = element.getBoundingClientRect();
          const buttons = [...element.querySelectorAll('button')].map((button) => {
            const place = button.getBoundingClientRect();
            return element.tagName === 'LI' ? [place.x - left, place.y - top] : [place.y - top];
          });
          return { height, buttons };
        }),
      ),
    );
  const before = await places();
  await page.getByRole('button', { name: 'Start System Design' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();

  // The other class's start waits where it stands, says why, and Enter there starts nothing.
  const why = 'A System Design lesson is being prepared.';
  const start = waiting.getByRole('button', { name: 'Start class' });
  await expect(start).toHaveAttribute('aria-disabled', 'true');
  // So does the hero's, of the lesson being written.
  const preparing = page.getByRole('button', { name: 'Preparing System Design…' });
  await expect(preparing).toHaveAccessibleDescription('Its lesson is being prepared.');
  // The reasons took room that was kept for them: no button moved as they came.
  expect(await places()).toEqual(before);

  await waitsSaying(page, start, waiting, why);
  await expect(start).toBeFocused();
  const { active_classroom_sessions } = await desk.call('get_app_state');
  expect(active_classroom_sessions).toHaveLength(1);

  tutor.release('lesson');
});

/** System Design's lesson being written, held, with German's lesson ready and paused meanwhile,
 * and Italian active with neither. */
async function writingBesideOthers(page: Page, desk: Desk): Promise<Tutor> {
  const tutor = new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  for (const [course, hour] of [
    ['german', 11],
    ['italian', 13],
  ] as const) {
    await enrol(desk, course);
    await addStudyTime(desk, course, { hour });
    await activate(desk, course);
  }
  const { lesson } = await desk.call('start_classroom_session', { subjectId: 'german' });
  await desk.call('pause_class_lesson', { sessionId: lesson.session_id });
  tutor.hold('lesson');
  await desk.open();
  const due = page
    .getByRole('region', { name: 'class-agenda' })
    .getByRole('listitem')
    .filter({ hasText: 'System Design' });
  await due.getByRole('button', { name: 'Start class' }).click();
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  return tutor;
}

test("while one class's lesson is written, another class's ready lesson resumes from Today", async ({
  page,
  desk,
}) => {
  const tutor = await writingBesideOthers(page, desk);
  const saved = page.getByRole('region', { name: 'saved-sessions' });
  const resume = saved.getByRole('button', { name: 'Resume', exact: true });
  await expect(resume).not.toHaveAttribute('aria-disabled', 'true');
  await resume.click();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeHidden();
  const { active_classroom_sessions } = await desk.call('get_app_state');
  const lifecycles = active_classroom_sessions.map(({ subject_id, lifecycle }) => ({
    subject_id,
    lifecycle,
  }));
  expect(lifecycles).toContainEqual({ subject_id: 'german', lifecycle: 'active' });
  tutor.release('lesson');
});

test("while one class's lesson is written, its header holds its switch saying why, and another class's switches", async ({
  page,
  desk,
}) => {
  const tutor = await writingBesideOthers(page, desk);
  const other = await openClass(page, 'Italian');
  await other.getByRole('button', { name: 'Pause class' }).click();
  await expect(other.getByRole('button', { name: 'Activate class' })).toBeVisible();
  expect((await desk.call('get_app_state')).classroom_programs).toContainEqual(
    expect.objectContaining({ subject_id: 'italian', enabled: false }),
  );
  await other.getByRole('button', { name: 'Activate class' }).click();
  await expect(other.getByRole('button', { name: 'Pause class' })).toBeVisible();
  // A start of Italian would write a lesson beside it and waits; German's written lesson resumes.
  await expect(other.getByRole('button', { name: 'Learn now' })).toHaveAccessibleDescription(
    'A System Design lesson is being prepared.',
  );
  const paused = await openClass(page, 'German');
  await expect(paused.getByRole('button', { name: 'Resume' })).not.toHaveAttribute(
    'aria-disabled',
    'true',
  );
  const own = await openClass(page, 'System Design');
  const ownSwitch = own.getByRole('button', { name: 'Pause class' });
  await expect(ownSwitch).toHaveAttribute('aria-disabled', 'true');
  await expect(ownSwitch).toHaveAccessibleDescription('Its lesson is being prepared.');
  tutor.release('lesson');
});

test('a missed appointment can be skipped', async ({ page, desk }) => {
  const day = (offset: number) => new Date(Date.now() + offset * 86_400_000).toISOString();
  await arrangeClass(desk, 'german');
  const { appointments } = await desk.call('get_app_state');
  desk.sandbox.env.VELLACORD_DATE = day(1).slice(0, 10);
  await desk.restart();

  const agenda = page.getByRole('region', { name: 'class-agenda' });
  await expect(agenda).toContainText(`${appointments[0]?.local_date} · 09:00 · missed`);
  await agenda.getByRole('button', { name: 'Skip' }).click();
  await expect(agenda).not.toContainText('missed');
});

test('a long appointment runs as a block, with a break between lessons', async ({ page, desk }) => {
  const durations = Object.fromEntries([1, 2, 3, 4, 5, 6, 7].map((day) => [day, 120]));
  await arrangeClass(desk, 'german', {}, { durations });
  const { appointments } = await desk.call('get_app_state');
  const { lesson } = await desk.call('start_classroom_session', {
    subjectId: 'german',
    occurrenceId: appointments[0]?.id,
  });
  await page.clock.install();
  await desk.open();
  const block = page.getByRole('region', { name: 'Study block: German' });
  await expect(block).toContainText('STUDY BLOCK · German · 2 h 0 min');
  await expect(block).toContainText('A lesson from this block is open.');

  await desk.call('skip_class_lesson', { sessionId: lesson.session_id });
  await expect(block.getByRole('heading')).toHaveText(/^Break · [45]:\d\d$/);
  await expectAccessible(page);
  await page.clock.fastForward('05:00');
  await expect(block.getByRole('button', { name: 'Start next topic' })).toBeEnabled();

  await block.getByRole('button', { name: 'End block for today' }).click();
  await expect(block).toBeHidden();
});

test('the heat map is one stop for the keyboard', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();
  const days = page.getByRole('group', { name: 'Study days' }).getByRole('button');
  await expect(days.last()).toHaveAccessibleName(/: no study$/);

  await page.getByRole('button', { name: 'Pause appointments' }).press('Tab');
  await expect(days.last()).toBeFocused();
  await page.keyboard.press('ArrowLeft');
  await expect(days.nth(-8)).toBeFocused();
  await expect(page.getByRole('tooltip')).toContainText('No study');
  await page.keyboard.press('Tab');
  await expect(page.getByRole('button', { name: 'Manage class schedules' })).toBeFocused();
});

test('a lesson whose tutor is not installed names the way out', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await page.getByRole('button', { name: 'Start System Design' }).click();
  const failure = page.getByRole('alert');
  await expect(failure).toContainText('agent binary not found');
  await expect(failure).toContainText('Set up a working tutor in Settings');
  // The class keeps the tutor it was given when the desk's tutor changes, so it is chosen there too.
  await expect(failure).toContainText("then choose it in the class's Settings tab");

  // The lesson stays to be prepared again, and says so.
  await expect(page.getByRole('button', { name: 'Retry System Design' })).toBeVisible();
  await failure.getByRole('button', { name: 'Set up a tutor' }).click();
  await expect(page.locator('nav [aria-current=page]')).toContainText('Settings');
  await expect(page.getByRole('tab', { name: /Tutor/, selected: true })).toBeVisible();
});

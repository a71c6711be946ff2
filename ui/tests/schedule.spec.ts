import type { Page } from '@playwright/test';
import {
  addStudyTime,
  arrangeClass,
  enrol,
  expect,
  expectAccessible,
  finishSetup,
  goTo,
  noteLiveRegions,
  openClass,
  placeNamed,
  regionNoted,
  SMALLEST_WINDOW,
  test,
  type Desk,
} from './support';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

async function studyTimes(desk: Desk, courseId: string) {
  const { classroom_slots } = await desk.call('get_app_state');
  return classroom_slots.filter((slot) => slot.subject_id === courseId);
}

/** Opens German's Monday study time for editing, with the parts of its time. */
async function editMondayTime(page: Page, desk: Desk) {
  await arrangeClass(desk, 'german', {}, { weekdays: [1] });
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  await view.getByRole('button', { name: /^Edit Mon at/ }).click();
  const hour = view.getByRole('spinbutton', { name: 'Hour' });
  const minute = view.getByRole('spinbutton', { name: 'Minute', exact: true });
  return { view, hour, minute };
}

/** Opens System Design's first study time, whose usual 07:30 on Monday overlaps German's. */
async function addBesideGerman(page: Page, desk: Desk) {
  await arrangeClass(desk, 'german', {}, { hour: 7, minute: 45, weekdays: [1] });
  await enrol(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  await view.getByRole('button', { name: 'Set study times' }).click();
  await view.getByRole('button', { name: 'Add your first study time' }).click();
  return view;
}

test('a page with a study time being typed is kept until it is saved or cancelled', async ({
  page,
  desk,
}) => {
  const { view, hour } = await editMondayTime(page, desk);
  await hour.press('ArrowUp');
  await expect.poll(() => placeNamed(page)).toBe('');
  await view.getByRole('button', { name: 'Cancel' }).click();
  await expect(hour).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#classes');
});

test('the wheel over a study time scrolls the page past it, and turns only a time that has the focus', async ({
  page,
  desk,
}) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  const { view, minute } = await editMondayTime(page, desk);
  const before = (await minute.textContent())!.trim();
  const scrolled = () => view.evaluate((scroller) => scroller.scrollTop);
  // The learner scrolls down to "Save study time" with the pointer resting on the minutes.
  await minute.evaluate((part) => part.scrollIntoView({ block: 'center' }));
  await minute.hover();
  const top = await scrolled();
  await page.mouse.wheel(0, 120);
  await expect.poll(scrolled).toBeGreaterThan(top);
  await expect(minute).toHaveText(before);

  await minute.evaluate((part) => part.scrollIntoView({ block: 'center' }));
  await minute.focus();
  await minute.hover();
  const held = await scrolled();
  await page.mouse.wheel(0, -120);
  await expect(minute).toHaveText(String((Number(before) + 1) % 60).padStart(2, '0'));
  expect(await scrolled()).toBe(held);
});

test('a study time typed and left for another screen is kept, marked where it can be seen', async ({
  page,
  desk,
}) => {
  const { view, hour } = await editMondayTime(page, desk);
  await hour.press('ArrowUp');
  const mark = view.getByText('study time not saved yet');
  await expect(mark).toBeAttached();
  const lamp = page.getByRole('img', { name: 'German study time not saved yet' });
  await expect(lamp).toBeHidden();

  await goTo(page, 'Today');
  await expect(lamp).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await page.screenshot({ path: test.info().outputPath('kept-study-time.png') });
  await goTo(page, 'Classes');
  await expect(hour).toHaveText('10');
  await expect(lamp).toBeHidden();
  await expect(mark).toBeAttached();

  // Cancelled, it lets the page go.
  await view.getByRole('button', { name: 'Cancel' }).click();
  await goTo(page, 'Today');
  await expect(lamp).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#today');
  expect(await studyTimes(desk, 'german')).toMatchObject([{ hour: 9 }]);
});

test('Escape closes a study time that is saving, as Cancel does, and the save still lands', async ({
  page,
  desk,
}) => {
  const { view, hour } = await editMondayTime(page, desk);
  await hour.press('ArrowUp');
  const release = desk.hold('upsert_classroom_slot');
  await view.getByRole('button', { name: 'Save study time' }).click();
  await expect(view.getByRole('button', { name: 'Saving…' })).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(view.getByRole('heading', { name: 'Edit study time' })).toBeHidden();
  release();
  await expect(view.getByRole('button', { name: 'Edit Mon at 10:00' })).toBeVisible();
  expect(await studyTimes(desk, 'german')).toMatchObject([{ hour: 10, minute: 0 }]);
});

test('a study time is booked around another class, and activates its own', async ({
  page,
  desk,
}) => {
  const view = await addBesideGerman(page, desk);

  const overlap = 'Monday 07:30 overlaps German on Monday at 07:45 (30 min)';
  await expect(view.getByRole('alert')).toContainText(overlap);
  // Save waits where it stands, says why, and Tab reaches it from Cancel; Enter there books nothing.
  const save = view.getByRole('button', { name: 'Save study time' });
  await expect(save).toBeDisabled();
  await expect(save).toHaveAccessibleDescription(new RegExp(overlap.replace(/[()]/g, '\\$&')));
  await view.getByRole('button', { name: 'Cancel' }).focus();
  await page.keyboard.press('Tab');
  await expect(save).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(view.getByRole('alert')).toContainText(overlap);
  expect(await studyTimes(desk, 'system-design')).toEqual([]);
  await expectAccessible(page);

  await view.getByRole('spinbutton', { name: 'Hour' }).click();
  await page.keyboard.type('19');
  await expect(view.getByRole('spinbutton', { name: 'Minute', exact: true })).toBeFocused();
  await page.keyboard.type('05');
  await view.getByRole('button', { name: 'Thu' }).click();
  await view.getByLabel('Lengths for Friday').getByRole('button', { name: '1 h 30' }).click();
  await view.getByLabel('Minutes on Monday').fill('4');
  await page.keyboard.press('Tab');
  await expect(view.getByText('Raised to 10 min, the shortest day.')).toBeVisible();
  await view.getByLabel('Minutes on Tuesday').fill('');
  await page.keyboard.press('Tab');
  await expect(view.getByText('No number of minutes, so it stays 30 min.')).toBeVisible();
  await view.getByRole('button', { name: 'Save study time' }).click();
  await expect(view.getByText('Study time saved.')).toBeVisible();
  expect(await studyTimes(desk, 'system-design')).toMatchObject([
    { hour: 19, minute: 5, weekdays: [1, 2, 3, 5], durations: { 1: 10, 2: 30, 5: 90 } },
  ]);

  await view.getByRole('button', { name: 'Activate class' }).click();
  await expect(view.getByRole('button', { name: 'Pause class' })).toBeVisible();
  await expect(view.getByText('Study time saved.')).toBeHidden();
  await expect(view.getByText(/^(Due now|Next: \w{3}\b.* · 19:05)$/)).toBeVisible();
  await view.getByRole('tab', { name: 'Overview' }).click();
  await expect(view.getByRole('group', { name: 'Session length' })).toContainText('10–90');
  await expectAccessible(page);

  await view.getByRole('button', { name: 'Manage schedule' }).click();
  await view.getByRole('button', { name: 'Delete Mon, Tue, Wed, Fri at 19:05' }).click();
  await expect(view.getByText('Study time removed. This class is now paused.')).toBeVisible();
});

test('editing a study time keeps the own starts of the days still chosen', async ({
  page,
  desk,
}) => {
  const starts = { 2: '18:00', 3: '20:15' };
  await arrangeClass(desk, 'german', {}, { weekdays: [1, 2, 3], starts });
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  await expect(view.getByText('Mon 09:00 · Tue 18:00 · Wed 20:15')).toBeVisible();

  const edit = view.getByRole('button', { name: 'Edit Mon, Tue, Wed at 09:00' });
  await edit.click();
  await page.keyboard.press('Escape');
  await expect(view.getByRole('heading', { name: 'Edit study time' })).toBeHidden();
  await expect(edit).toBeFocused();
  await edit.click();
  await view.getByRole('button', { name: 'Wed', exact: true }).click();
  await view.getByRole('button', { name: 'Save study time' }).click();
  await expect(view.getByText('Study time saved.')).toBeVisible();
  expect((await studyTimes(desk, 'german'))[0]?.starts).toEqual({ 2: '18:00' });
});

test('a whole time typed into the hour is booked as that time', async ({ page, desk }) => {
  await arrangeClass(desk, 'german', {}, { weekdays: [1] });
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  for (const [typed, hour, minute, shown] of [
    ['1930', 19, 30, '19:30'],
    ['9:05', 9, 5, '09:05'],
  ] as const) {
    await view.getByRole('button', { name: /^Edit Mon at/ }).click();
    await view.getByRole('spinbutton', { name: 'Hour' }).click();
    await page.keyboard.type(typed);
    await view.getByRole('button', { name: 'Save study time' }).click();
    await expect(view.getByRole('button', { name: `Edit Mon at ${shown}` })).toBeVisible();
    expect(await studyTimes(desk, 'german')).toMatchObject([{ hour, minute }]);
  }
});

test('the digits of a time go where the focus shows, and none typed fast makes a time that cannot be', async ({
  page,
  desk,
}) => {
  const { view, hour, minute } = await editMondayTime(page, desk);
  await hour.click();

  await page.keyboard.type('24');
  await expect(hour).toHaveText('02');
  await expect(hour).toHaveAttribute('aria-invalid', 'true');
  await expect(hour).toHaveAccessibleDescription('There is no hour 24.');
  await expect(view.getByText('There is no hour 24.')).toBeVisible();
  await expect(hour).toBeFocused();

  const save = view.getByRole('button', { name: 'Save study time' });
  // Typed fast, the digits after a refused one book nothing either, and the refusal stays.
  await page.keyboard.type('30');
  await expect(hour).toHaveText('02');
  await expect(hour).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(view.getByText('There is no hour 24.')).toBeVisible();
  await expect(save).toBeDisabled();

  await hour.click();
  await page.keyboard.type('19');
  await expect(minute).toBeFocused();
  await expect(view.getByText('There is no hour 24.')).toBeHidden();
  await expect(save).toBeEnabled();
  await page.keyboard.type('75');
  await expect(minute).toHaveText('07');
  await expect(minute).toHaveAttribute('aria-invalid', 'true');
  await expect(view.getByText('There is no minute 75.')).toBeVisible();
  await expect(save).toBeDisabled();
  await minute.click();
  await page.keyboard.type('05');
  await save.click();
  await expect(view.getByRole('button', { name: 'Edit Mon at 19:05' })).toBeVisible();
  expect(await studyTimes(desk, 'german')).toMatchObject([{ hour: 19, minute: 5 }]);
});

test('Backspace takes a refused part back where it stands, and the summary previews no time meanwhile', async ({
  page,
  desk,
}) => {
  const { view, hour, minute } = await editMondayTime(page, desk);
  await hour.click();
  await page.keyboard.type('24');
  await expect(view.getByText('There is no hour 24.')).toBeVisible();
  await expect(view.getByText(/all at/)).toBeHidden();
  await expect(view.getByText('no start yet: the one typed is no time of day')).toBeVisible();

  for (const key of ['Backspace', 'Delete']) {
    await page.keyboard.press(key);
    await expect(view.getByText('There is no hour 24.'), key).toBeHidden();
    await page.keyboard.type('24');
  }
  await page.keyboard.press('Backspace');
  await page.keyboard.type('1930');
  await expect(hour).toHaveText('19');
  await expect(minute).toHaveText('30');
  await expect(view.getByText(/all at 19:30/)).toBeVisible();
});

test('a Tab after the hour that moved the focus keeps it on the minutes', async ({
  page,
  desk,
}) => {
  const { view, hour, minute } = await editMondayTime(page, desk);
  await hour.click();

  await page.keyboard.type('19');
  await page.keyboard.press('Tab');
  await expect(minute).toBeFocused();
  await page.keyboard.type('05');
  // Once the minutes are typed, Tab leaves the time as usual.
  await page.keyboard.press('Tab');
  await expect(view.getByRole('button', { name: 'Mon', exact: true })).toBeFocused();
  await view.getByRole('button', { name: 'Save study time' }).click();
  expect(await studyTimes(desk, 'german')).toMatchObject([{ hour: 19, minute: 5 }]);
});

test('a click on a part of the time after refused digits begins that part anew', async ({
  page,
  desk,
}) => {
  const { view, hour, minute } = await editMondayTime(page, desk);

  await hour.click();
  await page.keyboard.type('24');
  await expect(hour).toBeFocused();
  await hour.click();
  await page.keyboard.type('19');
  await expect(hour).toHaveText('19');
  await expect(minute).toBeFocused();

  await page.keyboard.type('75');
  await expect(minute).toBeFocused();
  await minute.click();
  await page.keyboard.type('30');
  await expect(minute).toHaveText('30');
  await view.getByRole('button', { name: 'Save study time' }).click();
  await expect(view.getByRole('button', { name: 'Edit Mon at 19:30' })).toBeVisible();
  expect(await studyTimes(desk, 'german')).toMatchObject([{ hour: 19, minute: 30 }]);
});

test("today's appointment is moved", async ({ page, desk }) => {
  await arrangeClass(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  const [appointment] = (await desk.call('get_app_state')).appointments;
  // Each row's controls name their appointment.
  const when = `${appointment!.local_date} ${appointment!.local_time}`;
  await view.getByLabel(`New time for the appointment of ${when}`).fill('23:10');
  await noteLiveRegions(page);
  // Moved by Enter, the row's button keeps the keyboard while the move is sent, and after.
  await view.getByRole('button', { name: `Move the appointment of ${when}` }).focus();
  const move = view.getByRole('button', { name: /^Move the appointment of / });
  const answer = desk.hold('reschedule_appointment', { answers: true });
  await page.keyboard.press('Enter');
  await expect(move).toHaveAttribute('aria-disabled', 'true');
  await expect(move).toBeFocused();
  answer();

  const moved = view.getByRole('status').filter({ hasText: 'Appointment moved to 23:10.' });
  await expect(moved).toBeVisible();
  // Its report comes into a live region that was there before it, so that it is heard.
  expect(await regionNoted(moved)).toBe(true);
  await expect(view.getByRole('group', { name: 'APPOINTMENTS' })).toContainText('23:10');
  await expect(move).toBeFocused();
  await expectAccessible(page);
});

test('a week is planned, and saved only as it was previewed', async ({ page, desk }) => {
  await arrangeClass(desk, 'german', {}, { hour: 10, weekdays: [6] });
  await addStudyTime(desk, 'system-design', { hour: 20, weekdays: [7] });
  await desk.open();
  const view = await openClass(page, 'System Design', 'Schedule');
  await view.getByRole('tab', { name: 'Plan a week' }).click();
  const preview = view.getByRole('button', { name: 'Preview timetable' });
  const save = view.getByRole('button', { name: 'Save weekly schedule' });
  const card = view.getByRole('region', { name: 'Timetable preview' });

  await view.getByLabel('Minutes per week').fill('600');
  await view.getByRole('button', { name: 'Add window' }).click();
  await preview.click();
  await expect(card).toContainText('Saturday 10:00 overlaps German');
  await expect(save).toBeDisabled();
  await expectAccessible(page);

  await view.getByRole('button', { name: 'Remove availability window 2' }).click();
  await expect(card).toContainText('PREVIEW OUT OF DATE');
  await view.getByLabel('Window 1 end time').getByLabel('Decrease hour').click();
  await expect(view.getByText('End time must be later than start time.')).toBeVisible();
  await expect(preview).toBeDisabled();
  await view.getByLabel('Window 1 end time').getByLabel('Increase hour').click();
  await expect(save).toBeDisabled();

  await preview.click();
  await expect(card).toContainText('short of your 600 minute target');
  await save.click();
  const saved = view.getByRole('list', { name: 'Study times' }).getByRole('listitem');
  await expect(saved.first()).toContainText(/07:00.*Weekdays.*Planned/s);
  await expect(saved.last()).toContainText(/20:00.*Sun.*Manual/s);
});

test("a refused digit in a window's time is said within the window, clear of its own error", async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  await view.getByRole('tab', { name: 'Plan a week' }).click();
  const hour = view.getByLabel('Window 1 end time').getByRole('spinbutton', { name: 'Hour' });
  const refusal = view.getByText('There is no hour 29.');
  const error = view.getByText('End time must be later than start time.');

  for (const size of [
    { width: 1100, height: 760 },
    { width: 640, height: 540 },
  ]) {
    await page.setViewportSize(size);
    await hour.click();
    // The 2 is taken as the hour until its pair is refused, which ends the window too early.
    await page.keyboard.type('29');
    await expect(refusal).toBeVisible();
    await expect(error).toBeVisible();
    await expect(view.getByRole('button', { name: 'Preview timetable' })).toBeDisabled();
    const [over, under] = [(await refusal.boundingBox())!, (await error.boundingBox())!];
    const window = (await error.locator('..').boundingBox())!;
    expect(over.y + over.height, `at ${size.width}px`).toBeLessThanOrEqual(under.y);
    expect(over.x + over.width, `at ${size.width}px`).toBeLessThanOrEqual(window.x + window.width);
    await page.keyboard.type('0');
  }
});

test('without a systemd user session a class still activates, and rings while the desk runs', async ({
  page,
  desk,
}) => {
  desk.flags.length = 0;
  desk.sandbox.installProgram(
    'systemctl',
    `#!/bin/sh
[ "$2" != is-system-running ] || { echo offline; exit 1; }
echo 'Failed to reload daemon: Unit dbus-org.freedesktop.systemd1.service not found.' >&2
exit 1
`,
  );
  await finishSetup(desk);
  await enrol(desk, 'german');
  await addStudyTime(desk, 'german');
  await desk.open();
  const view = await openClass(page, 'German', 'Schedule');
  await view.getByRole('button', { name: 'Activate class' }).click();
  await expect(view.getByRole('button', { name: 'Pause class' })).toBeVisible();
  await expect(view.getByText('a class rings only while the desk is running')).toBeVisible();
  await expect(page.getByRole('alert')).toBeHidden();
});

test("the editor's days and each day's lengths are one stop for Tab, gone along by arrows", async ({
  page,
  desk,
}) => {
  const { view, hour } = await editMondayTime(page, desk);
  const days = view.getByRole('toolbar', { name: 'Repeat on' });
  const day = (name: string) => days.getByRole('button', { name });

  await hour.focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Tab');
  await expect(day('Mon')).toBeFocused();
  for (const [key, focused] of [
    ['ArrowRight', 'Tue'],
    ['End', 'Sun'],
    ['ArrowRight', 'Mon'],
    ['ArrowLeft', 'Sun'],
  ] as const) {
    await page.keyboard.press(key);
    await expect(day(focused)).toBeFocused();
  }
  await page.keyboard.press('Space');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await expect(day('Sun')).toHaveAttribute('aria-pressed', 'true');
  await expect(day('Tue')).toHaveAttribute('aria-pressed', 'true');

  // Each day's lengths are entered at the one chosen, and an arrow and Enter choose another.
  const lengths = view.getByRole('toolbar', { name: 'Lengths for Tuesday' });
  await view.getByLabel('Minutes on Tuesday').focus();
  await page.keyboard.press('Tab');
  const chosen = lengths.locator('[aria-pressed="true"]');
  await expect(chosen).toBeFocused();
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await expect(chosen).toBeFocused();
  await expect(chosen).not.toHaveText('30 min');

  // From the hour, the three days take three stops each on the way to Save.
  await hour.focus();
  let presses = 0;
  const save = view.getByRole('button', { name: 'Save study time' });
  while (!(await save.evaluate((button) => button === document.activeElement)) && presses < 60) {
    await page.keyboard.press('Tab');
    presses += 1;
  }
  expect(presses).toBe(1 + 1 + 3 * 3 + 1 + 1);
});

test('a notice that comes and goes as a study time is typed moves none of its controls', async ({
  page,
  desk,
}) => {
  // Tall enough for the whole form, and too short for the whole schedule.
  await page.setViewportSize({ width: 1100, height: 920 });
  const view = await addBesideGerman(page, desk);
  const notice = view.getByRole('alert').filter({ hasText: 'OVERLAPS ANOTHER STUDY TIME' });
  await expect(notice).toBeVisible();
  const days = view.getByRole('toolbar', { name: 'Repeat on' });
  const form = view.locator('form');
  // The learner has scrolled to the schedule's foot, the whole form in view.
  await form.evaluate((found) => {
    for (let pane = found.parentElement; pane; pane = pane.parentElement) pane.scrollTop = 1e6;
  });
  const where = () =>
    form.evaluate((found) =>
      [...found.querySelectorAll('button')].map((button) => {
        const { x, y } = button.getBoundingClientRect();
        return `${button.textContent?.trim()} ${Math.round(x)},${Math.round(y)}`;
      }),
    );
  const before = await where();

  // A time that ends the overlap, and then the days from Monday to Saturday where they stood.
  await view.getByRole('spinbutton', { name: 'Hour' }).click();
  await page.keyboard.type('19');
  await page.keyboard.type('05');
  await expect(notice).toBeHidden();
  expect(await where()).toEqual(before);
  const boxes = await days.getByRole('button').evaluateAll((buttons) =>
    buttons.map((button) => {
      const { x, y, width, height } = button.getBoundingClientRect();
      return { x: x + width / 2, y: y + height / 2 };
    }),
  );
  for (const { x, y } of boxes.slice(0, 6)) await page.mouse.click(x, y);
  const pressed = await days
    .getByRole('button')
    .evaluateAll((buttons) => buttons.map((button) => button.getAttribute('aria-pressed')));
  // Monday to Friday were chosen already: each click but Saturday's took one away.
  expect(pressed).toEqual(['false', 'false', 'false', 'false', 'false', 'true', 'false']);
});

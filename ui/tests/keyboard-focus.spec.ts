import type { Locator, Page } from '@playwright/test';
import {
  arrangeClass,
  ESCAPE_PHRASE,
  expect,
  finishSetup,
  openBuilderWithBrief,
  openClass,
  openSettings,
  test,
  Tutor,
} from './support';
import { button } from './support/lesson';
import { draftOwnClass, openBuilderAt } from './support/own-class';

/** Where the keyboard is: the role and name of the focused element, or "the page" itself. */
function focused(page: Page): Promise<string> {
  return page.evaluate(() => {
    const at = document.activeElement;
    if (!at || at === document.body || at === document.documentElement) return 'the page';
    const role =
      at.getAttribute('role') ??
      (/^H[1-6]$/.test(at.tagName) ? 'heading' : at.tagName.toLowerCase());
    const name = at.getAttribute('aria-label') ?? at.textContent ?? '';
    return `${role}: ${name.trim().replace(/\s+/g, ' ')}`;
  });
}

const expectFocus = (page: Page, where: string) =>
  expect.poll(() => focused(page), { message: 'the focus' }).toBe(where);

/** Gives `control` the keyboard, again until it holds it: a panel that is still fading in takes none. */
const focusOn = (page: Page, control: Locator, where: string) =>
  expect(async () => {
    await control.focus();
    expect(await focused(page)).toBe(where);
  }).toPass();

/** Where the keyboard was at each frame for a while: once it falls anywhere, the list says so. */
function keyboardMeanwhile(page: Page, ms = 1200): Promise<string[]> {
  return page.evaluate(
    (ms) =>
      new Promise<string[]>((resolve) => {
        const seen = new Set<string>();
        const until = performance.now() + ms;
        const look = () => {
          const at = document.activeElement;
          seen.add(
            at && at !== document.body ? `${at.tagName}: ${at.textContent?.trim()}` : 'the page',
          );
          if (performance.now() < until) requestAnimationFrame(look);
          else resolve([...seen]);
        };
        look();
      }),
    ms,
  );
}

test('a control busy where it stands keeps the keyboard while its work runs', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  tutor.hold('course-review');
  tutor.hold('course-fix');
  await finishSetup(desk);
  await draftOwnClass(desk);
  await desk.open();
  const builder = await openBuilderAt(page, /Verify/);

  const read = builder.getByRole('button', { name: 'Read it back' });
  await read.focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: Reading…');
  expect(await keyboardMeanwhile(page)).toEqual(['BUTTON: Reading…']);
  await expect(builder.getByRole('button', { name: 'Reading…' })).toHaveAttribute(
    'aria-disabled',
    'true',
  );
  tutor.release('course-review');
  await expect(builder.getByText('2 findings · 2 open')).toBeVisible();
  await expectFocus(page, 'button: Read it again');

  // Another one busy in place, and the one beside it held meanwhile: a press on it does nothing.
  await builder.getByRole('button', { name: 'Fix all 2' }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: Fixing… 2 left');
  expect(await keyboardMeanwhile(page)).toEqual(['BUTTON: Fixing… 2 left']);
  const again = builder.getByRole('button', { name: 'Read it again' });
  await expect(again).toHaveAttribute('aria-disabled', 'true');
  await again.focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: Read it again');
  await expect(builder.getByText('Reading…')).toHaveCount(0);
  tutor.release('course-fix');
  await expect(builder.getByRole('button', { name: /^Fixing…/ })).toHaveCount(0);
  await expect(again).not.toHaveAttribute('aria-disabled');
});

test("Usage's refresh keeps the keyboard while the figures are read again", async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Usage');
  const refresh = page.getByRole('button', { name: 'refresh', exact: true });
  await expect(page.getByText(/^read /).first()).toBeVisible();
  const answer = desk.hold('get_usage_summary');
  await refresh.focus();
  await page.keyboard.press('Enter');
  await expect(refresh).toHaveAttribute('aria-disabled', 'true');
  expect(await keyboardMeanwhile(page, 400)).toEqual(['BUTTON: refresh']);
  answer();
  await expect(refresh).not.toHaveAttribute('aria-disabled');
  await expect(refresh).toBeFocused();
});

test('a busy Export keeps the focus it was pressed with', async ({ page, desk }) => {
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  const written = desk.hold('export_profile');
  await card.getByRole('button', { name: 'Export' }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: writing…');
  // Pressed again while busy, it starts nothing more.
  await page.keyboard.press('Enter');
  written();
  await expect(card.getByText(/vellacord-desk-\d{8}-\d{6}\.json · /)).toBeVisible();
  await expectFocus(page, 'button: Export');
});

test('accepting a path keeps the focus on the screen', async ({ page, desk }) => {
  await finishSetup(desk);
  await desk.open();
  const view = await openClass(page, 'Linux Bash', 'Starting point');
  await view.getByRole('button', { name: 'Review path' }).click();
  const saved = desk.hold('accept_class_path');
  await view.getByRole('button', { name: 'Accept learning path' }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: Saving path…');
  saved();
  await expect(view).toContainText('ACCEPTED REVISION 1');
  await expectFocus(page, 'heading: Your lessons start at Foundations');
});

test('each step of the builder takes the focus to its heading', async ({ page, desk }) => {
  const builder = await openBuilderWithBrief(page, desk);

  await builder.getByRole('button', { name: 'Continue' }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: Who writes the first draft?');
  await builder.getByRole('button', { name: /^Write it yourself/ }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: Edit until it reads right');
  await builder.getByRole('button', { name: 'Back', exact: true }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: Who writes the first draft?');
  // From the list of steps, the focus goes to the step too.
  await builder
    .getByRole('list', { name: 'Builder steps' })
    .getByRole('button', { name: /Brief/ })
    .focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: What do you want to be able to do?');
});

test('deploying keeps the focus on its button, and Today takes it after', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await desk.open();
  const forward = page.getByRole('button', { name: 'Continue', exact: true });
  await forward.click();
  await forward.click();
  await page.getByLabel('ESCAPE_PHRASE').fill(ESCAPE_PHRASE);
  await page.getByLabel('Repeat the escape phrase').fill(ESCAPE_PHRASE);
  await forward.click();
  const deployed = desk.hold('complete_setup');
  await page.getByRole('button', { name: 'deploy to prod' }).focus();
  await page.keyboard.press('Enter');
  await expectFocus(page, 'button: … deploying');
  deployed();
  await expect(page.getByRole('button', { name: 'Today' })).toHaveAttribute('aria-current', 'page');
  await expectFocus(page, 'heading: Make room for learning');
});

test('the break glass stands down by Escape, and its release leaves the focus on Today', async ({
  page,
  desk,
}) => {
  await arrangeClass(desk, 'german', { focus_policy: 'strict' }, { weekdays: [later()] });
  await desk.open();
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();
  await desk.call('start_classroom_session', { subjectId: 'german' });
  const hatch = page.getByRole('button', { name: 'break glass' });
  await hatch.focus();
  await page.keyboard.press('Enter');
  const phrase = page.getByRole('textbox', { name: 'Escape phrase' });
  await expect(phrase).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(phrase).toBeHidden();
  await expect(hatch).toBeFocused();

  await page.keyboard.press('Enter');
  await expect(phrase).toBeFocused();
  await page.keyboard.type(`${ESCAPE_PHRASE}\n`);
  await expect(page.getByRole('heading', { name: 'Your desk is waiting' })).toBeVisible();
  await expectFocus(page, 'heading: Your desk is waiting');
});

/** A weekday some days away, so that no alarm rings into the test. */
const later = () => ((new Date().getUTCDay() + 2) % 7) + 1;

test('Learn now and the reading size at its limit keep the keyboard', async ({ page, desk }) => {
  desk.flags.push('--debug-day');
  const tutor = new Tutor(desk);
  tutor.hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  await view.getByRole('button', { name: 'Learn now' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  await expectFocus(page, 'button: Opening…');

  tutor.release('lesson');
  await page.getByRole('button', { name: 'Larger text' }).focus();
  for (let press = 0; press < 8; press++) await page.keyboard.press('Enter');
  await expect(page.getByRole('group', { name: 'Reading size' })).toContainText('21');
  await expectFocus(page, 'button: Larger text');
});

test('a check and a path take the focus to their headings, not to their ways back', async ({
  page,
  desk,
}) => {
  await finishSetup(desk);
  await desk.open();
  const view = await openClass(page, 'Linux Bash', 'Starting point');
  await focusOn(page, view.getByRole('button', { name: 'Review path' }), 'button: Review path');
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: Your lessons start at Foundations');

  await view.getByRole('button', { name: 'Change starting point' }).click();
  await page.getByRole('radio', { name: 'Help me find my level' }).check();
  const start = page.getByRole('button', { name: 'Start / resume check' });
  await focusOn(page, start, 'button: Start / resume check');
  await page.keyboard.press('Enter');
  await expectFocus(page, 'heading: Find your starting point');
});

test('a press that changes the screen hands the keyboard to what took its place', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  new Tutor(desk).hold('lesson');
  await arrangeClass(desk, 'system-design');
  await desk.open();
  await page.getByRole('button', { name: 'Start System Design' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeVisible();
  // The going on that stands where the start stood, held while its lesson is prepared.
  await expectFocus(page, 'button: Preparing System Design…');

  await page.getByRole('button', { name: 'Discard lesson' }).focus();
  await page.keyboard.press('Enter');
  const confirm = page.getByRole('alertdialog', { name: 'Discard this lesson?' });
  await confirm.getByRole('button', { name: 'Discard lesson' }).focus();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('region', { name: 'Lesson preparation' })).toBeHidden();
  // The discarded lesson gave its study time back, which Today offers again.
  await expectFocus(page, 'heading: Time for your next class');
});

test('pausing a lesson hands the keyboard to the class it goes back to', async ({ page, desk }) => {
  desk.flags.push('--debug-day');
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design');
  await view.getByRole('button', { name: 'Learn now' }).click();
  await button(page, 'pause lesson').focus();
  await page.keyboard.press('Enter');
  await expect(button(page, 'Resume')).toBeVisible();
  await expectFocus(page, 'heading: Classes');
});

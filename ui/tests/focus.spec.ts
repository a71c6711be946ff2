import type { BrowserContext, Page } from '@playwright/test';
import { arrangeClass, ESCAPE_PHRASE, expect, expectAccessible, test, type Desk } from './support';

const hatch = (page: Page) => page.getByRole('button', { name: 'break glass' });
const navigation = (page: Page) => page.getByRole('navigation', { name: 'Main navigation' });

/** A lesson under the real lock, which a debug day would only pretend. */
async function lockDesk(page: Page, desk: Desk) {
  await arrangeClass(desk, 'german', { focus_policy: 'strict' }, { weekdays: later() });
  await desk.open();
  await expect(navigation(page)).toBeVisible();
  await desk.call('start_classroom_session', { subjectId: 'german' });
  await expect(hatch(page)).toBeVisible();
  await expect(navigation(page)).toBeHidden();
}

/**
 * Opens the recovery console in a window of its own: `enter` types a line and awaits its answer,
 * `unlock` goes as far as the accepted phrase.
 */
async function openConsole(context: BrowserContext, desk: Desk) {
  const terminal = await context.newPage();
  await desk.open('/recovery', terminal);
  const log = terminal.getByRole('log');
  const enter = async (line: string, answer: string) => {
    await terminal.keyboard.type(`${line}\n`);
    await expect(log).toContainText(answer);
  };
  await expect(log).toContainText('Also: status · cancel · close · help');
  await expect(terminal.getByRole('textbox')).toBeFocused();
  const unlock = async () => {
    await enter('unlock', 'Challenge code:');
    const code = /Challenge code: (\w{6})/.exec(await log.innerText())?.[1];
    await enter(`confirm ${code}`, 'Confirmed.');
    await enter(`phrase ${ESCAPE_PHRASE}`, 'Phrase accepted.');
  };
  return { terminal, enter, unlock };
}

/** A weekday some days away, so that no alarm rings into the test. */
const later = () => [((new Date().getUTCDay() + 2) % 7) + 1];

test('a locked lesson comes back after a crash, and the phrase releases it', async ({
  page,
  desk,
}) => {
  await lockDesk(page, desk);
  // On a slow machine the learner opens the hatch before the lesson has come back.
  const resume = desk.hold('resume_classroom_session');
  await desk.restart({ crash: true });
  await hatch(page).click();
  const phrase = page.getByRole('textbox', { name: 'Escape phrase' });
  await expect(phrase).toBeFocused();
  resume();
  await expect(page.getByRole('button', { name: 'focused · finish the check' })).toBeDisabled();
  await expect(navigation(page)).toBeHidden();
  await expect(page.getByRole('img', { name: ESCAPE_PHRASE })).toBeVisible();

  const refused = await phrase.evaluate((input) =>
    [
      new ClipboardEvent('paste', { bubbles: true, cancelable: true }),
      new MouseEvent('contextmenu', { bubbles: true, cancelable: true }),
      new KeyboardEvent('keydown', { key: 'q', metaKey: true, bubbles: true, cancelable: true }),
    ].map((event) => !input.dispatchEvent(event)),
  );
  expect(refused).toEqual([true, true, true]);

  // What is typed goes wherever the focus is, which the field takes once it has been drawn.
  await expect(phrase).toBeFocused();
  await page.keyboard.type('let me out\n');
  await expect(page.getByText('phrase does not match')).toBeVisible();
  await expect(phrase).toHaveValue('');
  await expectAccessible(page);

  await expect(phrase).toBeFocused();
  await page.keyboard.type(`${ESCAPE_PHRASE}\n`);
  await expect(page.getByRole('heading', { name: 'Your desk is waiting' })).toBeVisible();
  await expect(hatch(page)).toBeHidden();
});

test('the recovery console releases the desk in four steps', async ({ page, context, desk }) => {
  await lockDesk(page, desk);
  const { terminal, enter, unlock } = await openConsole(context, desk);
  await enter('release', 'The phrase has to be accepted first');
  await unlock();
  await expectAccessible(terminal);
  await expect(hatch(page)).toBeVisible();

  await enter('release', 'Released. The lock is down.');
  await expect(hatch(page)).toBeHidden();
  await expect(page.getByRole('heading', { name: 'Your desk is waiting' })).toBeVisible();
});

test('a lesson that the lock brought back stays away when its answer comes after a release', async ({
  page,
  context,
  desk,
}) => {
  await lockDesk(page, desk);
  // After a crash the lock brings its lesson back; the desk resumes it at once but answers late.
  const answer = desk.hold('resume_classroom_session', { answers: true });
  await desk.restart({ crash: true });
  await expect(hatch(page)).toBeVisible();
  const { enter, unlock } = await openConsole(context, desk);
  await unlock();
  await enter('release', 'Released. The lock is down.');
  await expect(hatch(page)).toBeHidden();

  answer();
  // A call that the page makes now is answered after the late one, which it has met by then.
  await page.evaluate(() => window.sendToBackEnd({ command: 'get_app_state' }));
  await expect(page.getByRole('heading', { name: 'Your desk is waiting' })).toBeVisible();
  await expect(navigation(page)).toBeVisible();
});

test('a ringing alarm is snoozed on Today, and started from the panel', async ({
  page,
  context,
  desk,
}) => {
  // Set up the day before: a time that has passed when its class is set up does not ring.
  desk.sandbox.env.VELLACORD_DATE = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
  await arrangeClass(desk, 'german', {}, { hour: 0 });
  delete desk.sandbox.env.VELLACORD_DATE;
  // Woken for a class, the desk prepares its lesson without waiting for the next tick.
  desk.flags.push('--triggered');
  await desk.restart();
  const panel = await context.newPage();
  await desk.open('/tray', panel);
  const alarm = page.getByRole('alert', { name: 'Study alarm' });
  const quit = panel.getByRole('button', { name: 'Quit Vellacord Reva' });
  await expect(alarm).toContainText('STUDY ALARM · RINGING');
  await expect(quit).toBeDisabled();
  await expectAccessible(page);
  await expectAccessible(panel);

  await alarm.getByRole('button', { name: 'Snooze 10 min' }).click();
  await expect(alarm).toContainText('SNOOZED · RINGS AGAIN AT');
  await expect(alarm.getByRole('button')).toHaveText(['Start German']);
  await expect(quit).toBeEnabled();

  await panel.getByRole('button', { name: 'Start German' }).click();
  await expect(navigation(page)).toBeHidden();
  await expect(panel.getByRole('region', { name: 'Study alarm' })).toBeHidden();
});

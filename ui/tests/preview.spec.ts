import { expect, test, type Page } from '@playwright/test';
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import {
  AFTER_THE_STAGE,
  BY_NAME,
  callsOf,
  DESK_ONLY_EVENTS,
  QUERY,
  RAW,
  REFUSED,
  walkOrder,
  type Earlier,
} from './support/preview-walk';
import { Shapes } from './support/shapes';

// Each build opened as a plain web page: no desk bridge is put into the window.
const PREVIEW = resolve(import.meta.dirname, '../build-preview');
const DESK = resolve(import.meta.dirname, '../build');
const ORIGIN = 'http://preview.localhost';

function assetFor(build: string, path: string): string {
  const found = [path, `${path}.html`, 'index.html']
    .map((name) => join(build, name))
    .find((file) => statSync(file, { throwIfNoEntry: false })?.isFile());
  if (!found)
    throw new Error(`${build} is not built. Run "npm run build:preview" and "npm run build".`);
  return found;
}

async function open(page: Page, query: string, build = PREVIEW) {
  const uncaught: string[] = [];
  page.on('pageerror', (failure) => uncaught.push(String(failure)));
  await page.context().route('**', (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) return route.abort();
    return route.fulfill({ path: assetFor(build, url.pathname) });
  });
  await page.goto(`${ORIGIN}/${query}`);
  return uncaught;
}

function filesOf(folder: string): string[] {
  return readdirSync(folder, { recursive: true, encoding: 'utf8' })
    .map((name) => join(folder, name))
    .filter((file) => statSync(file).isFile());
}

const button = (page: Page, name: string) => page.getByRole('button', { name, exact: true });

const PHRASE = 'I choose to leave this lesson early and I accept the missed day';

test('a learner sets the preview up, reaches Today and opens a lesson of a class', async ({
  page,
}) => {
  const uncaught = await open(page, '?setup&classDue');
  await expect(
    page.getByRole('heading', { name: 'Bootstrap your training cluster' }),
  ).toBeVisible();
  await button(page, 'Continue').click();
  await button(page, 'Continue').click();
  await page.getByLabel('ESCAPE_PHRASE').fill(PHRASE);
  await page.getByLabel('Repeat the escape phrase').fill(PHRASE);
  await button(page, 'Continue').click();
  await button(page, 'deploy to prod').click();

  await expect(button(page, 'Today')).toHaveAttribute('aria-current', 'page');
  await expect(page.getByText('1 class appointment is due now.')).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('today.png') });

  await button(page, 'Classes').click();
  await expect(page.getByRole('heading', { name: 'System Design', exact: true })).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('class.png') });
  await page.getByRole('button', { name: 'Learn now' }).click();

  await expect(page.getByRole('heading', { name: 'Why this matters' })).toBeVisible();
  await expect(page.getByText('Caching strategies: write-through').first()).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('lesson.png') });
  expect(uncaught).toEqual([]);
});

test("the desk's own build holds no preview, and without its bridge says it is not in the desk", async ({
  page,
}) => {
  // The preview's stored keys, and the name under which its bridge is reached.
  const marks = ['vellacord:preview:', 'previewDesk'];
  const holding = (build: string) =>
    filesOf(build)
      .filter((file) => /\.(js|html)$/.test(file))
      .flatMap((file) => marks.filter((mark) => readFileSync(file, 'utf8').includes(mark)));
  expect(holding(DESK)).toEqual([]);
  expect(new Set(holding(PREVIEW))).toEqual(new Set(marks));

  await open(page, '', DESK);
  await expect(page.getByText('This page is not running inside the desk.').first()).toBeVisible();
  expect(await page.evaluate(() => 'previewDesk' in window)).toBe(false);
  await expect(page.getByRole('heading', { name: 'Bootstrap your training cluster' })).toHaveCount(
    0,
  );
});

test('a take paused at its cap offers the form that raises the cap', async ({ page }) => {
  test.skip(
    !existsSync(resolve(import.meta.dirname, '../src/lib/video/studio')),
    'The video studio is not part of this interface yet.',
  );
  const uncaught = await open(page, '?classDue&video=paused-cap');
  await button(page, 'Classes').click();
  await page.getByRole('tab', { name: /Lessons/ }).click();
  await page.getByRole('button', { name: /^video: paused:/ }).click();

  await expect(
    page.getByText('This take reached its cap of $4.00. Raise the cap to go on.'),
  ).toBeVisible();
  const cap = page.getByLabel('New cap for every take of this video');
  await expect(cap).toBeVisible();
  await page.screenshot({ path: test.info().outputPath('raise.png') });
  await cap.fill('6');
  await button(page, 'Raise the cap and resume').click();
  await expect(page.getByText('This take reached its cap')).toHaveCount(0);
  expect(uncaught).toEqual([]);
});

test("a cut's question starts on keeping the script, so that Enter at once loses no line", async ({
  page,
}) => {
  test.skip(
    !existsSync(resolve(import.meta.dirname, '../src/lib/video/studio')),
    'The video studio is not part of this interface yet.',
  );
  const uncaught = await open(page, '?classDue&video=script-long');
  await button(page, 'Classes').click();
  await page.getByRole('tab', { name: /Lessons/ }).click();
  await page.getByRole('button', { name: /^video: / }).click();

  const lines = page.locator('[data-line]');
  await expect(lines.first()).toBeVisible();
  const count = await lines.count();
  await button(page, 'apply cut').first().click();
  await page.keyboard.press('Enter');
  await expect(button(page, 'apply cut').first()).toBeFocused();
  await expect(lines).toHaveCount(count);
  expect(uncaught).toEqual([]);
});

/** How the preview says that something needs the desk itself. */
const NEEDS_THE_DESK = /\bdesktop app\b|^The browser preview .*\bcannot /;

type Outcome = { reply: string } | { refusal: string } | { fault: string };

/** Calls a command through the bridge the page's screens use, as the client does. */
function invoke(page: Page, command: string, args: object): Promise<Outcome> {
  return page.evaluate(
    async ({ command, args, raw }) => {
      const desk = window.previewDesk;
      if (!desk) return { fault: 'the page has no preview bridge' };
      try {
        const reply = await (raw
          ? desk.invokeRaw(command, raw.body, raw.headers)
          : desk.invoke(command, args));
        // Through JSON, as the desk's replies come.
        return reply === undefined ? { fault: 'no reply' } : { reply: JSON.stringify(reply) };
      } catch (failure) {
        // A refusal is an error carrying its sentence; anything else is a fault of the preview.
        return failure instanceof Error && failure.constructor === Error
          ? { refusal: failure.message }
          : { fault: String(failure) };
      }
    },
    { command, args, raw: RAW[command as keyof typeof RAW] },
  );
}

/** Every event the page's bridge passes on, with its payload, from now on. */
async function hearAll(page: Page, events: string[]): Promise<[string, unknown][]> {
  const heard: [string, unknown][] = [];
  await page.exposeFunction('heardInPreview', (event: string, payload: string) =>
    heard.push([event, JSON.parse(payload)]),
  );
  await page.evaluate(async (events) => {
    const hear = (window as unknown as { heardInPreview(event: string, payload: string): void })
      .heardInPreview;
    for (const event of events) {
      await window.previewDesk?.listen(event, (payload) =>
        hear(event, JSON.stringify(payload ?? null)),
      );
    }
  }, events);
  return heard;
}

/** Waits, as a learner does, until no stage of a video take runs. */
async function stagesEnded(page: Page) {
  const running = async () => {
    const outcome = await invoke(page, 'list_lesson_videos', { sessionId: BY_NAME.sessionId });
    if (!('reply' in outcome)) return outcome;
    return (JSON.parse(outcome.reply) as { status: string }[]).filter(
      (take) => take.status === 'running',
    );
  };
  await expect.poll(running).toEqual([]);
}

/** What is wrong with an outcome: a fault, a refusal that is not the desk's, a reply's shape. */
function judge(shapes: Shapes, command: string, outcome: Outcome): string[] {
  const refused = REFUSED[command as keyof typeof REFUSED];
  if ('fault' in outcome) return [`${command}: ${outcome.fault}`];
  if ('refusal' in outcome) {
    const fits = outcome.refusal === refused || NEEDS_THE_DESK.test(outcome.refusal);
    return fits ? [] : [`${command} refused: ${outcome.refusal}`];
  }
  const answered = refused ? [`${command} answered where the desk refuses: ${refused}`] : [];
  return [...answered, ...shapes.replyFaults(command, JSON.parse(outcome.reply))];
}

test('every command of the desk answers in its shape, or says it needs the desktop app', async ({
  page,
}) => {
  const shapes = new Shapes();
  const uncaught = await open(page, QUERY);
  await page.waitForFunction(() => window.previewDesk !== undefined);
  const heard = await hearAll(page, shapes.events());

  const earlier: Earlier = {};
  const faults: string[] = [];
  for (const command of walkOrder(shapes.commands())) {
    if (AFTER_THE_STAGE.includes(command)) await stagesEnded(page);
    let calls: Record<string, unknown>[] = [];
    try {
      calls = callsOf(command, earlier, shapes.argumentKeys(command));
    } catch (failure) {
      // An earlier command of the walk did not answer: that is reported already.
      faults.push(`${command}: ${String(failure)}`);
    }
    for (const args of calls) {
      const outcome = await invoke(page, command, args);
      faults.push(...shapes.argumentFaults(command, args), ...judge(shapes, command, outcome));
      if ('reply' in outcome)
        ((earlier as Record<string, unknown[]>)[command] ??= []).push(JSON.parse(outcome.reply));
    }
  }
  expect(faults).toEqual([]);
  await page.screenshot({ path: test.info().outputPath('walked.png') });

  // Some events come a while after the command that set them off: wait until the page is quiet.
  let count = -1;
  const quiet = () => count === (count = heard.length);
  await expect.poll(quiet, { intervals: [2_000] }).toBe(true);
  const sent = shapes.events().filter((event) => !(event in DESK_ONLY_EVENTS));
  expect({
    unheard: sent.filter((event) => !heard.some(([name]) => name === event)),
    deskOnly: heard.filter(([event]) => event in DESK_ONLY_EVENTS),
    faults: heard.flatMap(([event, payload]) => shapes.payloadFaults(event, payload)),
  }).toEqual({ unheard: [], deskOnly: [], faults: [] });
  expect(uncaught).toEqual([]);
});

import { execFileSync } from 'node:child_process';
import {
  copyFileSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from '@playwright/test';
import { expect, finishSetup, goTo, SMALLEST_WINDOW, test, type Desk } from './support';

test.beforeEach(({ desk }) => void desk.flags.push('--debug-day'));

/** A finished lesson of the JavaScript class, as an earlier build stored it. */
function addFinishedLesson(
  { sandbox }: Desk,
  markdown = '## Scope\n\nA closure keeps `count` alive.',
): void {
  const db = sandbox.openDatabase();
  db.prepare(
    `INSERT INTO classroom_sessions
       (subject_id, session_date, title, status, score, payload_json, prompt_version, started_at)
     VALUES ('javascript', date('now', '-1 days'), 'Closures', 'completed', 1, ?, 'v1', '')`,
  ).run(
    JSON.stringify({
      concept_id: 1,
      concept_title: 'Closures',
      category: 'Functions',
      title: 'Closures',
      markdown,
      resources: [],
      questions: [],
      source: 'claude',
    }),
  );
  db.close();
}

const modeOf = (path: string) => statSync(path).mode & 0o777;

/** Saves the lesson open on the page as a PDF, and gives the file and the notice that says so. */
async function savePdf(page: Page, lesson: Locator, { sandbox }: Desk) {
  await lesson.getByRole('button', { name: 'download' }).click();
  await page.getByRole('menuitem', { name: 'Lesson as PDF' }).click();
  const notice = page.getByRole('status').filter({ hasText: 'Saved' });
  await expect(notice).toBeVisible();
  const folder = join(sandbox.home, 'Documents/Vellacord Reva/lessons/JavaScript & Browser');
  const file = join(
    folder,
    readdirSync(folder).find((name) => name.endsWith('.pdf'))!,
  );
  return { file, notice };
}

/** Opens the finished lesson of `markdown` from Progress, with Documents at hand. */
async function readLesson(page: Page, desk: Desk, markdown?: string): Promise<Locator> {
  mkdirSync(join(desk.sandbox.home, 'Documents'));
  await finishSetup(desk);
  addFinishedLesson(desk, markdown);
  await desk.open();
  await goTo(page, 'Progress');
  await page.getByRole('button', { name: 'Read Closures' }).click();
  return page.getByRole('region', { name: 'Saved lesson' });
}

/** Opens the finished lesson from Progress, with Documents at hand, and finds its download. */
async function openClosures(page: Page, desk: Desk): Promise<Locator> {
  return (await readLesson(page, desk)).getByRole('button', { name: 'download' });
}

test('a lesson goes to Documents for the learner alone, and its notice says where', async ({
  page,
  desk,
}) => {
  // No user folders are named, and the home folder has the desktop's default one.
  mkdirSync(join(desk.sandbox.home, 'Documents'));
  // A desktop without a file manager: its opener finds no way to show a folder, and says so.
  desk.sandbox.installProgram(
    'xdg-open',
    `#!/bin/sh\necho "xdg-open: no method available for opening '$1'" >&2\nexit 3\n`,
  );
  await finishSetup(desk);
  addFinishedLesson(desk);
  await desk.open();
  await goTo(page, 'Progress');
  await page.getByRole('button', { name: 'Read Closures' }).click();
  const lesson = page.getByRole('region', { name: 'Saved lesson' });

  const folder = join(desk.sandbox.home, 'Documents/Vellacord Reva/lessons/JavaScript & Browser');
  const notice = page.getByRole('status').filter({ hasText: 'Saved' });
  for (const [item, extension] of [
    ['Lesson as PDF', 'pdf'],
    ['Questions as CSV', 'csv'],
  ] as const) {
    await lesson.getByRole('button', { name: 'download' }).click();
    await page.getByRole('menuitem', { name: item }).click();
    await expect(notice).toContainText(
      new RegExp(
        `^Saved js-[0-9-]+-closures\\.${extension} in ~/Documents/Vellacord Reva/lessons/` +
          'JavaScript & Browser with 0 questions',
      ),
    );
    const saved = readdirSync(folder).filter((name) => name.endsWith(`.${extension}`));
    expect(saved).toHaveLength(1);
    expect(modeOf(join(folder, saved[0]!))).toBe(0o600);
  }
  for (const made of ['', 'lessons', 'lessons/JavaScript & Browser']) {
    expect(modeOf(join(desk.sandbox.home, 'Documents/Vellacord Reva', made))).toBe(0o700);
  }
  await page.screenshot({ path: test.info().outputPath('saved-notice.png') });
  await page.setViewportSize(SMALLEST_WINDOW);
  await expect(notice).toBeInViewport();
  await page.screenshot({ path: test.info().outputPath('saved-notice-small.png') });

  await notice.getByRole('button', { name: 'Show file' }).click();
  await expect(page.getByRole('alert')).toContainText(
    'No file manager is there to show it. The file is in ' +
      '~/Documents/Vellacord Reva/lessons/JavaScript & Browser.',
  );
  await page.screenshot({ path: test.info().outputPath('no-file-manager.png') });
});

test('a notice is spoken by a region there before it, and Tab past it goes on from where it came', async ({
  page,
  desk,
}) => {
  const download = await openClosures(page, desk);
  const region = page.getByRole('region', { name: 'Messages' }).getByRole('status');
  await expect(region).toHaveText('');
  await region.evaluate((live) => Object.assign(window, { liveBefore: live }));

  await download.click();
  await page.getByRole('menuitem', { name: 'Questions as CSV' }).click();
  await expect(region).toContainText(/^Saved js-/);
  expect(await region.evaluate((live) => live === Reflect.get(window, 'liveBefore'))).toBe(true);

  // Tab past its last button goes on from where the learner was, as if it stood just after it.
  const focused = () => page.evaluate(() => document.activeElement?.outerHTML);
  await download.focus();
  await page.keyboard.press('Tab');
  const after = await focused();
  await download.focus();
  await page.keyboard.press('F6');
  await expect(region).toBeFocused();
  for (const name of ['Show file', 'Dismiss']) {
    await page.keyboard.press('Tab');
    await expect(region.getByRole('button', { name })).toBeFocused();
  }
  await page.keyboard.press('Tab');
  expect(await focused()).toBe(after);
  await download.focus();
  await page.keyboard.press('F6');
  await page.keyboard.press('Shift+Tab');
  await expect(download).toBeFocused();

  // Escape on the notice that F6 reached closes it, and the keyboard goes back where it came from.
  await page.keyboard.press('F6');
  await expect(region).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(region).toHaveText('');
  await expect(download).toBeFocused();
});

test("an export that works takes the last one's error away, and a closed toast gives the focus back", async ({
  page,
  desk,
}) => {
  mkdirSync(join(desk.sandbox.home, 'Documents'));
  desk.sandbox.installProgram('xdg-open', '#!/bin/sh\nexit 3\n');
  await finishSetup(desk);
  addFinishedLesson(desk);
  // A file stands where the class's folder goes.
  const lessons = join(desk.sandbox.home, 'Documents/Vellacord Reva/lessons');
  mkdirSync(lessons, { recursive: true });
  writeFileSync(join(lessons, 'JavaScript & Browser'), '');
  await page.clock.install();
  await desk.open();
  await goTo(page, 'Progress');
  await page.getByRole('button', { name: 'Read Closures' }).click();
  const lesson = page.getByRole('region', { name: 'Saved lesson' });
  const download = lesson.getByRole('button', { name: 'download' });
  const failure = page.getByRole('alert');
  const notice = page.getByRole('status').filter({ hasText: 'Saved' });

  await download.click();
  await expect(page.getByRole('menu')).toBeVisible();
  await expect(page.getByText("Saves the lesson in the desk's exports folder.")).toBeVisible();
  await page.getByRole('menuitem', { name: 'Questions as CSV' }).click();
  await expect(failure).toBeVisible();
  rmSync(join(lessons, 'JavaScript & Browser'));
  await download.click();
  await page.getByRole('menuitem', { name: 'Questions as CSV' }).click();
  await expect(notice).toBeVisible();
  await expect(failure).toHaveCount(0);

  // F6 takes the keyboard to the toast, whose action is the next Tab, and back where it was.
  await download.focus();
  await page.keyboard.press('F6');
  await expect(notice).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(notice.getByRole('button', { name: 'Show file' })).toBeFocused();
  await page.keyboard.press('F6');
  await expect(download).toBeFocused();

  // Closed from the keyboard, the toast hands the focus back to where it came from.
  await notice.getByRole('button', { name: 'Dismiss' }).focus();
  await page.keyboard.press('Enter');
  await expect(notice).toHaveCount(0);
  await expect(download).toBeFocused();

  // An error stays while the focus is in it, though the pointer has left, and goes once both have.
  await download.click();
  await page.getByRole('menuitem', { name: 'Questions as CSV' }).click();
  await notice.getByRole('button', { name: 'Show file' }).click();
  await expect(failure).toContainText('No file manager is there to show it.');
  await failure.getByRole('button', { name: 'Dismiss' }).focus();
  await failure.hover();
  await page.mouse.move(5, 5);
  await page.clock.fastForward('00:31');
  await expect(failure).toBeVisible();
  await download.focus();
  await page.clock.fastForward('00:31');
  await expect(failure).toHaveCount(0);

  // Chosen from the keyboard, an item that goes with its menu hands the focus back to the button.
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menuitem', { name: 'Lesson as PDF' })).toBeFocused();
  await page.keyboard.press('ArrowDown');
  await expect(page.getByRole('menuitem', { name: 'Questions as CSV' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(page.getByRole('menu')).toHaveCount(0);
  await expect(download).toBeFocused();
});

test('the download menu is worked by arrow keys, Enter and Escape', async ({ page, desk }) => {
  const download = await openClosures(page, desk);
  const menu = page.getByRole('menu');
  const item = (name: string) => menu.getByRole('menuitem', { name });

  await download.focus();
  await page.keyboard.press('Enter');
  await expect(item('Lesson as PDF')).toBeFocused();
  await expect(download).toHaveAttribute('aria-expanded', 'true');
  // Under a button at the lesson's left, the menu opens whole within the window.
  expect((await menu.boundingBox())?.x).toBeGreaterThanOrEqual(0);
  for (const [key, focused] of [
    ['ArrowDown', 'Questions as CSV'],
    ['ArrowDown', 'Lesson as PDF'],
    ['ArrowUp', 'Questions as CSV'],
    ['Home', 'Lesson as PDF'],
  ] as const) {
    await page.keyboard.press(key);
    await expect(item(focused)).toBeFocused();
  }
  await page.keyboard.press('Escape');
  await expect(menu).toHaveCount(0);
  await expect(download).toBeFocused();

  // Up opens it at its last item; Tab leaves it closed.
  await page.keyboard.press('ArrowUp');
  await expect(item('Questions as CSV')).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(menu).toHaveCount(0);

  await download.focus();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await expect(page.getByRole('status').filter({ hasText: 'Saved' })).toContainText(/\.csv in /);
  await expect(menu).toHaveCount(0);
  await expect(download).toBeFocused();
});

test('a saved PDF reads back as the lesson: its scripts, its code, its emphasis and its links', async ({
  page,
  desk,
}) => {
  const lesson = await readLesson(
    page,
    desk,
    [
      '## Scope',
      '',
      'Greek: Ελληνικά λ Δ Σ. Cyrillic: Кириллица. Chinese: 中文.',
      '',
      'See [the manual](https://example.com/manual) and **BOLDWORD** in `a !== b`.',
      '',
      '```js',
      "const same = (a, b) => a === b && a <= b || a !== b; // 'Grüße'",
      '```',
      '',
      '```mermaid',
      'graph LR',
      '  Client --> Server',
      '```',
    ].join('\n'),
  );
  const { file, notice } = await savePdf(page, lesson, desk);
  await expect(notice).toContainText('No font of the PDF draws 中 文: each stands there as □.');
  const text = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  for (const shown of [
    'Greek: Ελληνικά λ Δ Σ. Cyrillic: Кириллица. Chinese: □□.',
    'See the manual and BOLDWORD in a !== b.',
    "const same = (a, b) => a === b && a <= b || a !== b; // 'Grüße'",
    'Client --> Server',
  ]) {
    expect(text).toContain(shown);
  }
  expect(readFileSync(file, 'latin1')).toContain('/URI (https://example.com/manual)');
  const fonts = execFileSync('pdffonts', [file], { encoding: 'utf8' });
  expect(fonts).toMatch(/Inter-Bold\b/);
});

test('a saved PDF prints what the lesson screen shows, and a long line of code whole', async ({
  page,
  desk,
}) => {
  const long = `echo LONGCODE${'x'.repeat(181)}TAIL`;
  const lesson = await readLesson(
    page,
    desk,
    [
      '## Using `map()` and **strong** words',
      '',
      'Write `&amp;` for & and `&lt;` for <. &copy; Vellacord.',
      '',
      '- [ ] open task',
      '- [x] done task',
      '',
      '<details>',
      '<summary>Hint summary</summary>',
      'Hidden hint body.',
      '</details>',
      '',
      'Steered \u202Etext\u202C and \u2066isolated\u2069 words.',
      '',
      '```sh',
      long,
      '```',
    ].join('\n'),
  );
  for (const shown of ['&amp;', '&lt;', '©', '☐', '☑', 'Hint summary']) {
    await expect(lesson).toContainText(shown);
  }
  const { file, notice } = await savePdf(page, lesson, desk);
  await expect(notice).not.toContainText('No font of the PDF draws');
  copyFileSync(file, test.info().outputPath('lesson.pdf'));
  const text = execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' });
  for (const shown of [
    'Using map() and strong words',
    'Write &amp; for & and &lt; for <. © Vellacord.',
    '☐ open task',
    '☑ done task',
    'Hint summary',
    'Steered text and isolated words.',
  ]) {
    expect(text).toContain(shown);
  }
  expect(text).not.toMatch(/[`□]|\*\*|<details>/);
  // Every character of the long line is on the page, its lines each marked as carried on.
  const carried = text.slice(text.indexOf('echo LONGCODE'));
  const joined = carried.slice(0, carried.indexOf('TAIL') + 4).replace(/\n↪ /g, '');
  expect(joined).toBe(long);
  const boxes = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  const rightmost = Math.max(...[...boxes.matchAll(/xMax="([\d.]+)"/g)].map(([, x]) => Number(x)));
  expect(rightmost).toBeLessThan(595.28 - 54 + 1);
});

test('a saved PDF prints every column of a table, a long heading and a written link within the page', async ({
  page,
  desk,
}) => {
  const sha = 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';
  const word = `LONGWORD${'w'.repeat(108)}TAIL`;
  const code = `CODETOKEN${'c'.repeat(67)}TAIL`;
  const lesson = await readLesson(
    page,
    desk,
    [
      `## Setting \`${code}\` right`,
      '',
      '| File | SHA-256 | Size |',
      '|---|---|---|',
      `| notes.txt | ${sha} | SIZE42KB |`,
      '',
      `| ${Array.from({ length: 10 }, (_, at) => `H${at}`).join(' | ')} |`,
      `|${'---|'.repeat(10)}`,
      `| ${word} | ${Array.from({ length: 9 }, (_, at) => `C${at + 1}`).join(' | ')} |`,
      '',
      'Read <a href="https://example.com/written">the written link</a> and',
      '<a href="javascript:alert(1)">the unsafe one</a>.',
      '',
      '<p>Or <a href="https://example.com/block">the block link</a>.</p>',
    ].join('\n'),
  );
  const { file } = await savePdf(page, lesson, desk);
  copyFileSync(file, test.info().outputPath('lesson.pdf'));
  const boxes = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  const rightmost = Math.max(...[...boxes.matchAll(/xMax="([\d.]+)"/g)].map(([, x]) => Number(x)));
  expect(rightmost).toBeLessThan(595.28 - 54 + 1);
  // In the order it was drawn, each long word is whole once its cut lines are joined again.
  const drawn = execFileSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' });
  const joined = drawn.replaceAll('\n', '');
  for (const whole of [sha, word, code, 'SIZE42KB', 'H9', 'C9']) expect(joined).toContain(whole);
  const pdf = readFileSync(file, 'latin1');
  expect(pdf).toContain('/URI (https://example.com/written)');
  expect(pdf).toContain('/URI (https://example.com/block)');
  expect(pdf).not.toContain('javascript:');
});

test('a saved PDF sets the styling written as HTML as the screen does, and wraps a word of many runs whole', async ({
  page,
  desk,
}) => {
  const word = '<b>x</b>'.repeat(300);
  const lesson = await readLesson(
    page,
    desk,
    [
      '## Units',
      '',
      'A step of 10<sup>-3</sup> m, water as H<sub>2</sub>O, <s>GONEWORD</s>, <code>map()</code>,',
      '<kbd>Ctrl</kbd>, <b>BOLDHTML</b> and <i>SLANTHTML</i>.',
      '',
      `Long: ${word} end.`,
      '',
      'After <b/> the rest stays plain.',
    ].join('\n'),
  );
  // On screen a self-closed <b/> is text, and bolds nothing after it.
  await expect(lesson.getByText('After <b/> the rest stays plain.')).toBeVisible();
  await expect(lesson.locator('b', { hasText: 'the rest' })).toHaveCount(0);
  await page.screenshot({ path: test.info().outputPath('lesson.png') });
  const { file } = await savePdf(page, lesson, desk);
  copyFileSync(file, test.info().outputPath('lesson.pdf'));
  const text = execFileSync('pdftotext', ['-raw', file, '-'], { encoding: 'utf8' });
  // Its lines joined again, the long word is whole: a line may end where its space was.
  expect(text.replaceAll('\n', '')).toMatch(/Long: ?x{300} end\./);
  expect(text).toContain('After <b/> the rest stays plain.');
  const layout = execFileSync('pdftotext', ['-layout', file, '-'], { encoding: 'utf8' });
  // Each styled word is in its line, as the screen has it, a line break of the text a space.
  expect(layout).toContain('A step of 10-3 m, water as H2O, GONEWORD, map(), Ctrl, BOLDHTML and');
  const boxes = execFileSync('pdftotext', ['-bbox', file, '-'], { encoding: 'utf8' });
  const rightmost = Math.max(...[...boxes.matchAll(/xMax="([\d.]+)"/g)].map(([, x]) => Number(x)));
  expect(rightmost).toBeLessThan(595.28 - 54 + 1);
  // The exponent is set smaller and higher than the figure it stands on, the index lower.
  const box = (word: string) => {
    const found = new RegExp(
      `yMin="([\\d.]+)" xMax="[\\d.]+" yMax="([\\d.]+)">${word.replace('-', '\\-')}</word>`,
    ).exec(boxes);
    return { top: Number(found?.[1]), bottom: Number(found?.[2]) };
  };
  const [figure, exponent] = [box('10'), box('-3')];
  expect(exponent.bottom - exponent.top).toBeLessThan(0.8 * (figure.bottom - figure.top));
  expect(exponent.bottom).toBeLessThan(figure.bottom);
  expect(box('2').bottom).toBeGreaterThan(figure.bottom);
});

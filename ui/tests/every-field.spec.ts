// Walks every screen of a set-up desk and changes every field it finds, so that a form added later
// is held to the same rule without being listed here: a change is saved at once, or it is marked
// and keeps a hidden page; typed back to what it was, it is neither.
import type { Locator, Page } from '@playwright/test';
import {
  activate,
  addStudyTime,
  arrangeClass,
  enrol,
  expect,
  finishSetup,
  goTo,
  openClass,
  placeNamed,
  test,
  Tutor,
} from './support';
import { button, openLesson, resumeLesson } from './support/lesson';
import { publishOwnClass } from './support/own-class';

/**
 * Fields that are neither saved nor marked by design, by their accessible name: each looks for
 * or tries something, and holds nothing of the learner's that a page made anew should keep.
 */
const NEITHER = new Map<string, string>([
  ['Search classes', 'filters the list of classes'],
  ['Show classes', 'chooses which classes the list shows'],
  ['Find a lesson', "filters a class's lessons"],
  ['Filter by result', "filters a class's lessons"],
  ['Stage', "chooses which stage of a class's curriculum shows"],
  ['Search curriculum topics', "filters a class's curriculum"],
  ['Search voices', 'filters the voices to install'],
  ['follow', 'keeps the newest line of the log in view'],
  ['Search lesson history', 'filters the record of lessons'],
  ['Filter lesson result', 'filters the record of lessons'],
  ['TRY A SEARCH', 'a query that tries the search settings'],
  ['Filter', 'filters the log shown'],
]);

/** A step to a place: a press of the control of this role and name, within a named landmark. */
type Step = {
  within?: { role: 'navigation' | 'region'; name: string };
  role: 'button' | 'tab';
  name: string;
};

const FIELDS =
  'input:not([type=hidden]):not([type=file]), textarea, select, [contenteditable=""], ' +
  '[contenteditable="true"], [role="combobox"], [role="spinbutton"]';

/** The words of a mark of a change not saved or applied, as every form on the desk words it. */
const MARK = /unsaved|not (saved|applied|moved|updated|given|added)/i;

async function go(page: Page, path: Step[]): Promise<void> {
  for (const { within, role, name } of path) {
    const scope = within ? page.getByRole(within.role, { name: within.name }) : page;
    await scope.getByRole(role, { name, exact: true }).first().click();
  }
}

/** The visible marks of changes not saved. */
function marks(page: Page): Promise<number> {
  return page.evaluate((source) => {
    const words = new RegExp(source, 'i');
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    let count = 0;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      if (parent && words.test(node.textContent ?? '') && parent.checkVisibility()) count++;
    }
    return count;
  }, MARK.source);
}

/** A name for each usable field, by its accessible name and its place among those of that name. */
async function fieldsOf(page: Page, within: string): Promise<string[]> {
  return page.evaluate(
    ({ selector, within }) => {
      const seen = new Map<string, number>();
      return [...document.querySelector(within)!.querySelectorAll<HTMLElement>(selector)]
        .filter((field) => field.checkVisibility() && !field.closest('[inert], .toast'))
        .filter(
          (field) => !(field as HTMLInputElement).disabled && !(field as HTMLInputElement).readOnly,
        )
        .filter((field) => !field.closest('fieldset:disabled'))
        .map((field) => {
          const input = field as HTMLInputElement;
          const label =
            field.getAttribute('aria-label') ??
            input.labels?.[0]?.textContent ??
            (field.getAttribute('aria-labelledby') &&
              document.getElementById(field.getAttribute('aria-labelledby')!)?.textContent) ??
            input.placeholder ??
            field.tagName;
          // The first words: a switch's label may go on to say what it is set to.
          const name = label.replace(/\s+/g, ' ').trim().split(' ').slice(0, 5).join(' ');
          const index = seen.get(name) ?? 0;
          seen.set(name, index + 1);
          return `${name}#${index}`;
        });
    },
    { selector: FIELDS, within },
  );
}

function fieldNamed(page: Page, key: string, within: string): Locator {
  const [name, index] = [
    key.slice(0, key.lastIndexOf('#')),
    Number(key.slice(key.lastIndexOf('#') + 1)),
  ];
  const startsWith = new RegExp(`^\\s*${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`);
  return page
    .locator(within)
    .locator(FIELDS)
    .filter({ visible: true })
    .and(page.getByLabel(startsWith).or(page.getByPlaceholder(startsWith)))
    .nth(index);
}

type Kind =
  'text' | 'number' | 'time' | 'date' | 'check' | 'select' | 'combobox' | 'editable' | 'spin';

async function kindOf(field: Locator): Promise<Kind> {
  return field.evaluate((element) => {
    if (element.getAttribute('role') === 'spinbutton' && element.tagName !== 'INPUT') return 'spin';
    if (element.getAttribute('role') === 'combobox' && element.tagName !== 'INPUT')
      return 'combobox';
    if (element.tagName === 'SELECT') return 'select';
    if ((element as HTMLElement).isContentEditable) return 'editable';
    const type = (element as HTMLInputElement).type;
    if (type === 'checkbox' || type === 'radio') return 'check';
    if (type === 'number' || type === 'range') return 'number';
    if (type === 'time' || type === 'date') return type;
    return 'text';
  });
}

/** What the field shows. */
async function valueOf(field: Locator, kind: Kind): Promise<string> {
  if (kind === 'check') return String(await field.isChecked());
  if (kind === 'combobox' || kind === 'editable' || kind === 'spin')
    return ((await field.textContent()) ?? '').trim();
  return field.inputValue();
}

/** Whether an option's words are those a dropdown shows for it, which may run on. */
const alike = (option: string, shown: string) =>
  shown.trim().startsWith(option) || option.startsWith(shown.trim());

/** Opens the dropdown and picks the first usable option that `wanted` takes, if any. */
async function pick(page: Page, field: Locator, wanted: (text: string) => boolean): Promise<void> {
  await field.click();
  const options = page.getByRole('option');
  await options
    .first()
    .waitFor({ timeout: 3_000 })
    .catch(() => {});
  for (const option of await options.all()) {
    const text = ((await option.textContent()) ?? '').trim();
    if ((await option.getAttribute('aria-disabled')) === 'true') continue;
    if (text && wanted(text)) return option.click();
  }
  return page.keyboard.press('Escape');
}

/** Changes the field to another value it takes. */
async function change(page: Page, field: Locator, kind: Kind, first: string): Promise<void> {
  switch (kind) {
    case 'check':
      return field.click();
    case 'select': {
      const options = await field
        .locator('option:not([disabled])')
        .evaluateAll((found) => found.map((option) => (option as HTMLOptionElement).value));
      const other = options.find((value) => value !== first);
      if (other !== undefined) await field.selectOption(other);
      return;
    }
    case 'combobox':
      return pick(page, field, (text) => !alike(text, first));
    case 'number': {
      const bounds = await field.evaluate((input: HTMLInputElement) => [input.min, input.max]);
      const next = Number(first || bounds[0] || 0) + 1;
      return field.fill(String(bounds[1] && next > Number(bounds[1]) ? Number(first) - 1 : next));
    }
    case 'time':
      return field.fill(first === '06:15' ? '06:45' : '06:15');
    case 'date':
      return field.fill(first === '2031-05-04' ? '2031-05-05' : '2031-05-04');
    case 'editable':
      await field.click();
      return page.keyboard.type(' more');
    case 'spin':
      return field.press('ArrowUp');
    case 'text':
      return field.fill(`${first}7`);
  }
}

/** Puts the field back to what it showed. */
async function restore(page: Page, field: Locator, kind: Kind, first: string): Promise<void> {
  switch (kind) {
    case 'check':
      return field.click();
    case 'select':
      return void (await field.selectOption(first));
    case 'combobox':
      return pick(page, field, (text) => alike(text, first));
    case 'editable':
      return field.evaluate((element, text) => {
        element.textContent = text;
        element.dispatchEvent(new InputEvent('input', { bubbles: true }));
      }, first);
    case 'spin':
      return field.press('ArrowDown');
    default:
      return field.fill(first);
  }
}

/** Lets the calls that a change sends settle. */
async function settle(page: Page): Promise<void> {
  await page.waitForTimeout(900);
  await page.waitForLoadState();
}

/** The accessible names of the controls of `role` within `scope`, as a screen reader hears them. */
async function namesIn(scope: Locator, role: string): Promise<string[]> {
  const tree = await scope.ariaSnapshot();
  return [...tree.matchAll(new RegExp(`- ${role} "((?:[^"\\\\]|\\\\.)*)"`, 'g'))].map(
    ([, name]) => JSON.parse(`"${name}"`) as string,
  );
}

/** The places of the desk's own screens: each destination, each class, and each tab of each. */
async function placesOf(page: Page): Promise<Step[][]> {
  const main = { role: 'navigation' as const, name: 'Main navigation' };
  const chooser = { role: 'navigation' as const, name: 'Choose a class' };
  const navigation = page.getByRole(main.role, { name: main.name });
  await expect(navigation).toBeVisible();
  const places: Step[][] = [];
  for (const destination of await namesIn(navigation, 'button')) {
    const to: Step[] = [{ within: main, role: 'button', name: destination }];
    await go(page, to);
    await page.waitForTimeout(300);
    const classes = page.getByRole(chooser.role, { name: chooser.name });
    const starts: Step[][] = (await classes.count())
      ? // The learner's own classes: one of each kind. A course not taken shows what it offers.
        (await namesIn(classes, 'button'))
          .filter((name) => !name.includes('Inactive'))
          .map((name) => [...to, { within: chooser, role: 'button', name }])
      : [to];
    for (const start of starts) {
      await go(page, start);
      await page.waitForTimeout(300);
      const tabs = await namesIn(page.locator('body'), 'tab');
      if (tabs.length === 0) places.push(start);
      for (const tab of tabs) places.push([...start, { role: 'tab', name: tab }]);
    }
  }
  return places;
}

/** Makes the page anew and brings the screen back, with every folded section opened. */
async function reopen(page: Page, reach: () => Promise<void>): Promise<void> {
  await page.reload();
  await reach();
  // What a folded section holds is a field of the screen too.
  const folded = page
    .locator('.disclosure > button[aria-expanded="false"]')
    .filter({ visible: true });
  for (let left = 10; left > 0 && (await folded.count()); left--) await folded.first().click();
}

/**
 * Changes each field that the screen `reach` brings back shows `within` a part of it, and holds it
 * to the rule. Answers a line for each field: how it kept the change.
 */
async function walk(
  page: Page,
  where: string,
  reach: () => Promise<void>,
  within = 'body',
): Promise<string[]> {
  const report: string[] = [];
  await reopen(page, reach);
  for (const key of await fieldsOf(page, within)) {
    const name = key.slice(0, key.lastIndexOf('#'));
    if (NEITHER.has(name)) continue;
    try {
      let field = fieldNamed(page, key, within);
      if (!(await field.count())) {
        await reopen(page, reach);
        field = fieldNamed(page, key, within);
      }
      if (!(await field.count())) continue;
      const kind = await kindOf(field);
      const first = await valueOf(field, kind);
      await settle(page);
      const [basePlace, baseMarks] = [await placeNamed(page), await marks(page)];

      await change(page, field, kind, first);
      await settle(page);
      const typed = await valueOf(field, kind);
      if (typed === first) {
        report.push(`${where} › ${key}: takes no other value here`);
        continue;
      }
      const [place, marked] = [await placeNamed(page), (await marks(page)) > baseMarks];
      if (!marked) {
        // Not marked: a page made anew shows the change.
        await reopen(page, reach);
        const again = fieldNamed(page, key, within);
        expect
          .soft(await valueOf(again, kind), `${where} › ${key}: neither saved nor marked`)
          .toBe(typed);
        await restore(page, again, kind, first);
        await settle(page);
        await reopen(page, reach);
        report.push(`${where} › ${key}: saved`);
        continue;
      }
      expect.soft(place, `${where} › ${key}: a mark keeps the page`).toBe('');
      await restore(page, fieldNamed(page, key, within), kind, first);
      await settle(page);
      expect.soft(await marks(page), `${where} › ${key}: typed back, still marked`).toBe(baseMarks);
      await expect
        .soft(
          async () => expect(await placeNamed(page)).toBe(basePlace),
          `${where} › ${key}: typed back, still held`,
        )
        .toPass({ timeout: 5_000 });
      report.push(`${where} › ${key}: marked`);
    } catch (failure) {
      expect.soft(String(failure).split('\n')[0], `${where} › ${key}`).toBe('');
      await reopen(page, reach);
    }
  }
  return report;
}

/** The main window's screens come back once its navigation shows. */
async function navigateTo(page: Page, path: Step[]): Promise<void> {
  await expect(page.getByRole('navigation', { name: 'Main navigation' })).toBeVisible();
  await go(page, path);
}

test('every field on every screen is saved at once or marked, and typed back is neither', async ({
  page,
  desk,
}) => {
  test.setTimeout(900_000);
  page.setDefaultTimeout(8_000);
  desk.flags.push('--debug-day');
  new Tutor(desk);
  await finishSetup(desk);
  await desk.call('set_search_settings', { provider: 'searxng', searxngUrl: 'http://127.0.0.1:9' });
  const own = await publishOwnClass(desk);
  for (const [courseId, hour] of [
    [own, 6],
    ['system-design', 11],
    ['german', 16],
  ] as const) {
    await enrol(desk, courseId);
    await addStudyTime(desk, courseId, { hour });
    await activate(desk, courseId);
  }
  await desk.open();

  const report: string[] = [];
  for (const path of await placesOf(page)) {
    const where = path.map(({ name }) => name).join(' › ');
    report.push(...(await walk(page, where, () => navigateTo(page, path))));
  }
  await test.info().attach('fields walked', { body: report.join('\n') });
  expect(report.length).toBeGreaterThan(10);
});

/** Walks the screen that `reach` brings back, and attaches what it found. */
async function walkOne(
  page: Page,
  where: string,
  reach: () => Promise<void>,
  within?: string,
): Promise<string[]> {
  const report = await walk(page, where, reach, within);
  await test.info().attach(`fields walked: ${where}`, { body: report.join('\n') });
  return report;
}

test.describe('the screens that the navigation does not reach', () => {
  test.beforeEach(({ page, desk }) => {
    test.setTimeout(300_000);
    page.setDefaultTimeout(8_000);
    desk.flags.push('--debug-day');
  });

  for (const [kind, courseId] of [
    ['an engineering', 'system-design'],
    ['a language', 'german'],
  ] as const) {
    test(`${kind} lesson`, async ({ page, desk }) => {
      new Tutor(desk);
      await arrangeClass(desk, courseId);
      await openLesson(page, desk, courseId);
      const report = await walkOne(page, `${courseId} lesson`, () => resumeLesson(page));
      expect(report.filter((line) => line.endsWith(': saved')).length).toBeGreaterThan(3);
    });
  }

  test("a lesson's chat", async ({ page, desk }) => {
    new Tutor(desk);
    await arrangeClass(desk, 'system-design');
    await openLesson(page, desk, 'system-design');
    const report = await walkOne(
      page,
      'system-design lesson chat',
      async () => {
        await resumeLesson(page);
        await button(page, 'ask about this course').click();
      },
      '#course-chat-drawer',
    );
    expect(report).toEqual(['system-design lesson chat › ask a question about this#0: saved']);
  });

  test('a study time being edited', async ({ page, desk }) => {
    await arrangeClass(desk, 'german', {}, { weekdays: [1] });
    await desk.open();
    const report = await walkOne(
      page,
      'German study time',
      async () => {
        const view = await openClass(page, 'German', 'Schedule');
        await view.getByRole('button', { name: /^Edit Mon at/ }).click();
      },
      'form:has(> h4)',
    );
    expect(report.filter((line) => line.endsWith(': marked')).length).toBeGreaterThan(2);
  });

  test('the class builder', async ({ page, desk }) => {
    new Tutor(desk);
    await finishSetup(desk);
    await desk.open();
    const report = await walkOne(page, 'Class builder', async () => {
      await goTo(page, 'Classes');
      await page.getByRole('button', { name: 'New class' }).click();
      await expect(page.getByRole('region', { name: 'Class builder' })).toBeVisible();
    });
    expect(report.filter((line) => line.endsWith(': marked')).length).toBeGreaterThan(2);
  });

  test('the setup of a new desk', async ({ page, desk }) => {
    new Tutor(desk);
    await desk.open();
    const steps = page.getByRole('list', { name: 'Setup steps' });
    const report: string[] = [];
    // The second step's choices are radio buttons, which the walk does not find as fields.
    for (const step of [1, 3]) {
      report.push(
        ...(await walkOne(page, `Setup step ${step}`, async () => {
          await expect(steps).toBeVisible();
          for (let pressed = 1; pressed < step; pressed++) await button(page, 'Continue').click();
          await expect(
            page.getByRole('status').filter({ hasText: `Step ${step} of 4` }),
          ).toBeVisible();
        })),
      );
    }
    expect(report.filter((line) => /: (saved|marked|lost)\b/.test(line)).length).toBeGreaterThan(2);
  });
});

import AxeBuilder from '@axe-core/playwright';
import { expect, type Locator, type Page } from '@playwright/test';

/** The window sizes that every screen is checked at: the usual one and the smallest. */
const SIZES = [
  { width: 1100, height: 760 },
  { width: 640, height: 540 },
];

/** The levels that the desk meets: A and AA of each WCAG version. */
const LEVELS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

/** Rules of those levels that axe leaves out unless asked, as they are still young. */
const YOUNG_RULES = [
  'label-content-name-mismatch',
  'css-orientation-lock',
  'table-fake-caption',
  'td-has-header',
];

/**
 * Fails on every violation of level A or AA, on everything else that axe rates serious or
 * critical, and on any use of ARIA that it leaves for review, on the page as it stands at each
 * window size; the page is left at its own size.
 */
export async function expectAccessible(page: Page): Promise<void> {
  const own = page.viewportSize();
  const findings: string[] = [];
  try {
    for (const size of own ? [own, ...SIZES.filter((each) => !sameSize(each, own))] : [null]) {
      if (size && !sameSize(size, page.viewportSize())) await resize(page, size);
      findings.push(...(await violations(page)).map((line) => `${sizeName(size)}: ${line}`));
    }
  } finally {
    if (own && !sameSize(own, page.viewportSize())) await resize(page, own);
  }
  expect(findings).toEqual([]);
}

async function violations(page: Page): Promise<string[]> {
  const rules = Object.fromEntries(YOUNG_RULES.map((rule) => [rule, { enabled: true }]));
  const { violations, incomplete } = await new AxeBuilder({ page }).options({ rules }).analyze();
  // What axe leaves for review about ARIA is a misuse all the same, such as a name on no role.
  const misused = incomplete.filter(({ id }) => id.startsWith('aria-'));
  return [
    ...violations.filter(
      ({ impact, tags }) =>
        impact === 'serious' || impact === 'critical' || tags.some((tag) => LEVELS.includes(tag)),
    ),
    ...misused,
  ]
    .flatMap(({ id, nodes }) => nodes.map((node) => ({ id, node })))
    .map(({ id, node }) => `${id} at ${node.target.join(' ')}: ${node.failureSummary}`);
}

async function resize(page: Page, size: { width: number; height: number }): Promise<void> {
  await page.setViewportSize(size);
  // The layout of the new size is drawn before it is read.
  await page.evaluate(() => new Promise((drawn) => requestAnimationFrame(() => drawn(null))));
}

function sameSize(one: { width: number; height: number }, other: typeof one | null): boolean {
  return one.width === other?.width && one.height === other.height;
}

const sizeName = (size: { width: number; height: number } | null) =>
  size ? `${size.width} x ${size.height}` : 'page';

const LIVE = '[role="status"], [role="alert"], [role="log"], [aria-live]';

/**
 * Notes the live regions that stand now; `marksUnheard` then finds every unsaved mark shown that
 * no region of these holds, since a region made with its mark is not heard.
 */
export async function noteLiveRegions(page: Page): Promise<void> {
  await page.evaluate((live) => {
    Object.assign(window, { liveRegions: new Set(document.querySelectorAll(live)) });
  }, LIVE);
}

/** Whether the live region that `region` finds was among those noted. */
export function regionNoted(region: Locator): Promise<boolean> {
  return region.evaluate((found) =>
    (Reflect.get(window, 'liveRegions') as Set<Element>).has(found),
  );
}

/** The words of each unsaved mark shown that stands in no live region noted before it came. */
export function marksUnheard(page: Page): Promise<string[]> {
  return page.evaluate((live) => {
    const noted = Reflect.get(window, 'liveRegions') as Set<Element>;
    return [...document.querySelectorAll('[data-unsaved="true"]')]
      .filter((mark) => !noted.has(mark.closest(live)!))
      .map((mark) => mark.textContent ?? '');
  }, LIVE);
}

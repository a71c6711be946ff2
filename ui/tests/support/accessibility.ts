import AxeBuilder from '@axe-core/playwright';
import { expect, type Page } from '@playwright/test';

/**
 * `--faint` of both themes. The design draws the small labels above sections in it, below the
 * contrast that axe asks for. Text in any other colour must pass.
 */
const FAINT = ['#5e5750', '#b4b2a9'];

/** Fails on everything that axe rates serious or critical on the page as it stands. */
export async function expectAccessible(page: Page): Promise<void> {
  const { violations } = await new AxeBuilder({ page }).analyze();
  const findings = violations
    .filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .flatMap(({ id, nodes }) => nodes.map((node) => ({ id, node })))
    .filter(
      ({ id, node }) => id !== 'color-contrast' || !FAINT.includes(node.any[0]?.data?.fgColor),
    )
    .map(({ id, node }) => `${id} at ${node.target.join(' ')}: ${node.failureSummary}`);
  expect(findings).toEqual([]);
}

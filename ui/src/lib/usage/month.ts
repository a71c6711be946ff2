import type { RunnerMonth } from '$lib/api/generated';
import { plural, UNKNOWN } from '$lib/format';
import { money } from './formats';
import { billing, overageTerms, runnerKind, runnerLabel } from './runners';

/** A sum of costs that knows what it is missing. */
export interface Bucket {
  amount: number;
  /** Whether any cost in it was reported. */
  known: boolean;
  unknown: number;
  running: number;
}

export function sum(
  rows: readonly RunnerMonth[],
  figure: (row: RunnerMonth) => number | null,
): number {
  return rows.reduce((total, row) => total + (figure(row) ?? 0), 0);
}

/** A running call has no cost yet, which is not the same as one that nobody reported. */
export function unknownCalls(row: RunnerMonth): number {
  return Math.max(0, row.unknown_cost_calls - row.running);
}

const ownCost = (row: RunnerMonth) => (row.known_cost_usd ?? 0) - (row.overage_cost_usd ?? 0);

function bucketOf(rows: readonly RunnerMonth[]): Bucket {
  return {
    amount: sum(rows, ownCost),
    known: rows.some(
      (row) => row.known_cost_usd !== null && (row.overage_cost_usd === null || ownCost(row) > 0),
    ),
    unknown: sum(rows, unknownCalls),
    running: sum(rows, (row) => row.running),
  };
}

/** Use past a subscription is money spent, so it moves from the plan's figure to the billed one. */
export function monthTotals(rows: readonly RunnerMonth[]) {
  const overageCalls = sum(rows, (row) => row.overage_calls);
  const overageCost = sum(rows, (row) => row.overage_cost_usd);
  const plan = bucketOf(rows.filter((row) => billing(row) === 'plan'));
  const billed = bucketOf(rows.filter((row) => row.metered));
  billed.amount += overageCost;
  billed.known ||= rows.some((row) => row.overage_cost_usd !== null);
  return { billed, plan, overageCalls, overageCost };
}

export function bucketFigure({ amount, known, unknown, running }: Bucket): {
  text: string;
  unsure: boolean;
} {
  if (!known && unknown > 0) return { text: UNKNOWN, unsure: true };
  if (!known && running > 0) return { text: '…', unsure: true };
  return { text: money(amount), unsure: false };
}

export function bucketRemarks({ known, unknown, running }: Bucket): string[] {
  const remarks = [];
  if (unknown > 0) remarks.push(`${known ? '+ ' : ''}${plural(unknown, 'call')} of unknown cost`);
  if (running > 0) remarks.push(`${running} running, cost not in yet`);
  return remarks;
}

export const ON_A_PLAN =
  "On a subscription this comes out of your plan's limits and is not billed.";

/** What a runner's amount means. */
export function caption(row: RunnerMonth): string {
  const label = runnerLabel(row.runner);
  const known = row.known_cost_usd !== null;
  switch (billing(row)) {
    case 'plan':
      return `${known ? 'API-equivalent estimate.' : `${label} reports no cost, only tokens.`} ${ON_A_PLAN}`;
    case 'key':
      if (runnerKind(row.runner) === 'cli') return `billed to the API key ${label} ran on`;
      return known
        ? 'billed to your key'
        : `billed to your key. ${label} reports tokens, not a price.`;
    case 'free':
      return 'free models: not billed';
    case 'local':
      return 'runs on this machine: not billed';
  }
}

export function overageNote({ runner, overage_calls, overage_cost_usd }: RunnerMonth): string {
  const { word, account } = overageTerms(runner);
  const billed = overage_cost_usd === null ? 'billed' : `${money(overage_cost_usd)} billed`;
  return `${plural(overage_calls, 'call')} ran on ${word} past your plan: ${billed} to your ${account} account.`;
}

/** How the budget bears on a row that is billed to a key. */
export function finePrint({ runner }: RunnerMonth, limit: number | null): string {
  if (runnerKind(runner) === 'cli') {
    return "The monthly API budget counts these calls but can't stop one before it starts: the CLI names its key only as a call begins.";
  }
  return limit === null
    ? 'no monthly API budget set'
    : `counts toward your ${money(limit)} monthly API budget`;
}

import type { AgentPolicy, MonthSummary } from '$lib/api/generated';
import { plural } from '$lib/format';
import { money } from './formats';
import { sum } from './month';
import { inDisplayOrder, runnerLabel } from './runners';

export interface Budget {
  state: 'unread' | 'none' | 'reached' | 'blocked' | 'busy' | 'open';
  /** Null when none is set, or it could not be read. */
  limit: number | null;
  spent: number;
  note: string;
}

const keyedRows = (summary: MonthSummary) => summary.runners.filter((row) => row.metered);
const keyIsInUse = (summary: MonthSummary) => keyedRows(summary).some((row) => row.running > 0);

/** The policy is null when it could not be read. */
export function budgetOf(
  summary: MonthSummary,
  policy: Pick<AgentPolicy, 'monthly_budget_usd'> | null,
): Budget {
  const keyed = keyedRows(summary);
  const spent = sum(keyed, (row) => row.known_cost_usd);
  const limit = policy && policy.monthly_budget_usd > 0 ? policy.monthly_budget_usd : null;
  const unknown = summary.unacknowledged.length;
  const accepted = summary.acknowledged_total;
  const budget = (state: Budget['state'], note: string) => ({ state, limit, spent, note });

  if (!policy) {
    return budget(
      'unread',
      'The monthly API budget could not be read, so this page cannot say what is left.',
    );
  }
  if (limit === null) {
    const uncapped = keyed.length > 0 ? ', so calls billed to a key have no cap' : '';
    return budget('none', `No monthly API budget is set${uncapped}.`);
  }
  if (spent >= limit) {
    return budget(
      'reached',
      'Budget reached. Calls billed to a key are refused until the month ends (UTC).',
    );
  }
  if (unknown > 0) {
    const [have, those] = unknown === 1 ? ['has', 'that cost'] : ['have', 'those costs'];
    return budget(
      'blocked',
      `${plural(unknown, 'call')} billed to a key this month ${have} no known cost, so Vellacord can't check the budget. Calls billed to a key are refused until you accept ${those} below.`,
    );
  }
  if (keyIsInUse(summary)) {
    return budget(
      'busy',
      'A call billed to a key is running. Until its cost is in, the next call billed to a key is refused.',
    );
  }
  const uncounted =
    accepted > 0 ? `, not counting ${plural(accepted, 'call')} of unknown cost you accepted` : '';
  return budget('open', `${money(limit - spent)} left this month (UTC)${uncounted}.`);
}

/** Warns of the runners that never report a price; empty when the review holds none of them. */
function priceRemark(summary: MonthSummary): string {
  const names = inDisplayOrder(keyedRows(summary))
    .filter((row) => row.known_cost_usd === null)
    .filter((row) => summary.unacknowledged.some(({ runner }) => runner === row.runner))
    .map(({ runner }) => runnerLabel(runner));
  if (names.length === 0) return '';
  const [report, each] =
    names.length === 1
      ? ['reports', 'it: each call it makes']
      : ['report', 'them: each call they make'];
  return `${names.join(' and ')} ${report} tokens, not a price, so the budget can't cap ${each} shuts the budget again until you accept its cost here.`;
}

/** The words with which the learner is asked to accept the calls of unknown cost. */
export function reviewTexts(summary: MonthSummary, limit: number | null) {
  const count = summary.unacknowledged.length;
  const [have, these, they, their, were] =
    count === 1
      ? ['has', 'this call', 'it', 'its', 'This call was']
      : ['have', 'these calls', 'they', 'their', `These ${count} calls were`];
  const remark = priceRemark(summary);
  const reopening = keyIsInUse(summary) ? ' once the call running now ends with a known cost' : '';
  const outlook =
    remark ||
    'A call that ends with an unknown cost later shuts the budget again until you accept that one too.';
  return {
    heading: `${plural(count, 'call')} billed to a key ${have} no known cost`,
    note: `Nobody reported what ${these} cost; your provider's billing page shows what ${they} came to. Accepting ${their} unknown cost reopens the budget, and ${their} spend is never counted toward it. ${remark}`,
    question: `Accept the unknown cost of ${plural(count, 'call')}?`,
    consequence: `${were} billed to your key at a price nobody reported, so ${their} spend is unknown. It will not count toward your ${money(limit)} monthly API budget, and the budget reopens${reopening}. ${outlook}`,
  };
}

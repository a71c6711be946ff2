import type {
  MonthSummary,
  RateLimitSummary,
  RunnerMonth,
  UnknownCostCall,
} from '$lib/api/generated';
import { describe, expect, test } from 'vitest';
import { budgetOf, reviewTexts } from './budget';
import { costCell, ownerOf, purposeLabel, rateLimitLine, statusChip } from './calls';
import { duration, money } from './formats';
import { bucketFigure, bucketRemarks, monthTotals, overageNote } from './month';
import { inDisplayOrder } from './runners';

function row(runner: string, figures: Partial<RunnerMonth> = {}): RunnerMonth {
  const usual = { metered: false, running: 0, unknown_cost_calls: 0, overage_calls: 0 };
  return {
    runner,
    known_cost_usd: null,
    overage_cost_usd: null,
    ...usual,
    ...figures,
  } as RunnerMonth;
}

const keyed = (figures: Partial<RunnerMonth>, runner = 'groq-api') =>
  row(runner, { metered: true, ...figures });

function month(runners: RunnerMonth[], unknownOf: string[] = []): MonthSummary {
  const unacknowledged = unknownOf.map((runner) => ({ runner }) as UnknownCostCall);
  return { month: '2026-12', runners, unacknowledged, acknowledged_total: 0 };
}

function limit(parts: Partial<RateLimitSummary>): RateLimitSummary {
  const unreported = { resets_at: null, utilization: null, overage_status: null };
  return { status: 'rejected', window: 'five_hour', using_overage: false, ...unreported, ...parts };
}

test('money keeps its cents, and durations their larger units', () => {
  expect([null, 0, 0.009, 1234.5].map(money)).toEqual(['unknown', '$0.00', '<$0.01', '$1,234.50']);
  expect([null, 3400, 12_000, 59_600, 3_660_000].map(duration)).toEqual([
    '-',
    '3.4s',
    '12s',
    '1m 00s',
    '1h 01m',
  ]);
});

describe('the month', () => {
  test('rows are in runner order, keys first and strangers last', () => {
    const rows = [row('retired-api'), row('groq-api'), row('claude-cli'), keyed({}, 'claude-cli')];
    expect(inDisplayOrder(rows)).toEqual([...rows].reverse());
  });

  test.each<[string, RunnerMonth[], string, string]>([
    ['plan use is not billed', [row('claude-cli', { known_cost_usd: 4 })], '$0.00', '$4.00'],
    [
      'overage is',
      [row('claude-cli', { known_cost_usd: 4, overage_calls: 1, overage_cost_usd: 1.5 })],
      '$1.50',
      '$2.50',
    ],
    [
      'overage alone does not make the plan known',
      [
        row('claude-cli', {
          known_cost_usd: 1,
          overage_calls: 1,
          overage_cost_usd: 1,
          unknown_cost_calls: 2,
        }),
      ],
      '$1.00',
      'unknown',
    ],
    ['an unreported cost is never $0', [keyed({ unknown_cost_calls: 1 })], 'unknown', '$0.00'],
    ['a running call is awaited', [keyed({ unknown_cost_calls: 1, running: 1 })], '…', '$0.00'],
    ['local calls are neither', [row('ollama-api', { unknown_cost_calls: 3 })], '$0.00', '$0.00'],
  ])('%s', (_, rows, billed, plan) => {
    const totals = monthTotals(rows);
    expect([bucketFigure(totals.billed).text, bucketFigure(totals.plan).text]).toEqual([
      billed,
      plan,
    ]);
  });

  test('a known figure says what it lacks', () => {
    const { billed } = monthTotals([
      keyed({ known_cost_usd: 2, unknown_cost_calls: 3, running: 1 }),
    ]);
    expect(bucketRemarks(billed)).toEqual([
      '+ 2 calls of unknown cost',
      '1 running, cost not in yet',
    ]);
  });

  test("Codex's overage is not laid at Claude's door", () => {
    expect(overageNote(row('codex-cli', { overage_calls: 2 }))).toBe(
      '2 calls ran on credits past your plan: billed to your ChatGPT account.',
    );
  });
});

describe('the budget', () => {
  test.each<[string, number | null, Partial<RunnerMonth>, string[]]>([
    ['unread', null, {}, []],
    ['none', 0, {}, ['groq-api']],
    ['reached', 50, { known_cost_usd: 50 }, ['groq-api']],
    ['blocked', 50, { known_cost_usd: 10, running: 1 }, ['groq-api']],
    ['busy', 50, { running: 1 }, []],
    ['open', 50, { known_cost_usd: 49.99 }, []],
  ])('%s', (state, dollars, figures, unknownOf) => {
    const summary = month(
      [row('claude-cli', { known_cost_usd: 900, running: 1 }), keyed(figures)],
      unknownOf,
    );
    expect(budgetOf(summary, dollars === null ? null : { monthly_budget_usd: dollars }).state).toBe(
      state,
    );
  });

  test('the review warns only of the runners in it that never report a price', () => {
    const rows = [
      keyed({}),
      keyed({}, 'openai-api'),
      keyed({}, 'mistral-api'),
      keyed({ known_cost_usd: 1 }, 'openrouter-api'),
    ];
    const { consequence } = reviewTexts(
      month(rows, ['groq-api', 'openai-api', 'openrouter-api']),
      50,
    );
    expect(consequence).toMatch(
      /^These 3 calls were .* reopens\. OpenAI API and Groq API report tokens/,
    );
  });
});

describe('a call', () => {
  test.each<[Partial<RateLimitSummary>, string]>([
    [{ resets_at: 20 * 60 }, '5-hour limit reached, resets in under an hour'],
    [{ resets_at: 90 * 60 }, '5-hour limit reached, resets in 2 hours'],
    [{ resets_at: -1, window: 'one_day' }, 'one day reached; it has reset since'],
    [{ status: 'allowed_warning', utilization: 0.875, window: null }, 'plan limit 88% used'],
    [{ using_overage: true }, 'extra usage: billed past your plan'],
    [{ status: 'allowed' }, ''],
  ])('with the rate limit %j', (parts, line) => {
    expect(rateLimitLine({ runner: 'claude-cli', rate_limit: limit(parts) }, 0)).toBe(line);
  });

  test.each<[string, boolean, number | null, boolean, string, string | undefined]>([
    ['claude-cli', false, 0.4, false, '$0.40', 'est.'],
    ['claude-cli', false, 0.4, true, '$0.40', 'billed'],
    ['codex-cli', false, null, false, 'unknown', undefined],
    ['groq-api', true, null, false, 'unknown', 'billed'],
    ['ollama-api', false, null, false, '$0.00', undefined],
  ])(
    'of %s, metered %s, costing %s, overage %s',
    (runner, metered, cost_usd, using_overage, amount, tag) => {
      const cell = costCell({
        runner,
        metered,
        cost_usd,
        status: 'succeeded',
        rate_limit: limit({ using_overage }),
      });
      expect([cell.amount, cell.tag]).toEqual([amount, tag]);
    },
  );

  test('that met a limit is a warning, and any other failure is bad', () => {
    expect(statusChip({ status: 'failed', error_kind: 'max-turns' })).toMatchObject({
      label: 'turn limit',
      tone: 'warn',
    });
    expect(statusChip({ status: 'failed', error_kind: 'novel' })).toEqual({
      label: 'failed',
      tone: 'bad',
      detail: 'novel',
    });
  });

  test('is named by its purpose and owner', () => {
    expect(['session-plan', 'course-tutor', 'video.scene_fix'].map(purposeLabel)).toEqual([
      'Session plan',
      'Tutor chat',
      'Video: scene fix',
    ]);
    const owners = [null, 'session:study-0123456789', 'catalog:german', 'classroom:gone', 'bench'];
    const label = (id: string) => (id === 'german' ? 'German' : undefined);
    expect(owners.map((key) => ownerOf(key, label).text)).toEqual([
      'desk',
      '01234567',
      'German',
      'gone',
      'bench',
    ]);
  });
});

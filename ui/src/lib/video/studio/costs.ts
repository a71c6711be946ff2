import {
  formatPercent,
  formatSpan,
  formatTokens,
  formatUsd,
  formatUsdRange,
  isKnown,
  type Figure,
} from '$lib/format';
import type { Meter } from '$lib/api/generated';
import { planUseReading, stageWord } from '../plan-use';
import { CODEX } from '../take';

/** What the cost strip reads of a take. */
export interface CostTake {
  runner: string;
  tier: string;
  stage: string | null;
  take_no: number;
  spent_usd?: number | null;
  spent_tokens?: number | null;
  video_spent_usd?: number | null;
  video_spent_tokens?: number | null;
  cap_usd?: number | null;
  cap_tokens?: number | null;
  cap_used_percent?: number | null;
  approval?: object | null;
}

/** A tier's costs, from the brief. */
export interface CostRow {
  label: string;
  typical_usd: readonly [number, number] | null;
  planning_usd: number | null;
  cap_usd: number | null;
  cap_tokens: number | null;
  cap_plan_percent: number | null;
}

export interface Fact {
  label: string;
  value: string;
}

/** The take with the live meter's spend counted in: the meter reports the whole video. */
export function countedTake<T extends CostTake>(take: T, meter: Meter | null | undefined): T {
  if (!meter) return take;
  const counted = { ...take };
  if (isKnown(meter.spent_usd)) {
    const recorded = take.video_spent_usd ?? 0;
    counted.video_spent_usd = Math.max(recorded, meter.spent_usd);
    counted.spent_usd = (take.spent_usd ?? 0) + Math.max(0, meter.spent_usd - recorded);
  }
  if (isKnown(meter.tokens)) {
    const recorded = take.video_spent_tokens ?? 0;
    counted.video_spent_tokens = Math.max(recorded, meter.tokens);
    counted.spent_tokens = (take.spent_tokens ?? 0) + Math.max(0, meter.tokens - recorded);
  }
  return counted;
}

const PAST_WORDS_STAGES = new Set(['sketch', 'sketch_board', 'assemble', 'preview', 'final']);

/** A template take whose words are approved spends nothing more: the rest runs here. */
export function pastTheWords(take: CostTake): boolean {
  return take.tier === 'template' && (!!take.approval || PAST_WORDS_STAGES.has(take.stage ?? ''));
}

const overTakes = (text: string, takeNo: number) =>
  takeNo > 1 ? `${text} over ${takeNo} takes` : text;
const atLeastZero = (value: number) => Math.max(0, value);

/** What the video spent, may still spend, and where it stops. */
export function costFacts(take: CostTake, row: CostRow | null | undefined): Fact[] {
  const past = pastTheWords(take);
  if (take.runner === CODEX) {
    const facts: Fact[] = [
      {
        label: 'used',
        value: overTakes(`${formatTokens(take.video_spent_tokens ?? 0)} tokens`, take.take_no),
      },
    ];
    if (past) facts.push({ label: 'to finish', value: 'no tokens' });
    const tokenCap = take.cap_tokens ?? row?.cap_tokens;
    const percentCap = take.cap_used_percent ?? row?.cap_plan_percent;
    const stops = [
      isKnown(tokenCap) ? `${formatTokens(tokenCap)} tokens` : '',
      isKnown(percentCap) ? `${formatPercent(percentCap)} of your plan's limit` : '',
    ].filter(Boolean);
    if (stops.length) facts.push({ label: 'stops at', value: stops.join(' or ') });
    return facts;
  }
  const videoSpent = take.video_spent_usd ?? 0;
  const spent = take.spent_usd ?? 0;
  const cap: Figure = take.cap_usd ?? row?.cap_usd;
  const left = isKnown(cap) ? atLeastZero(cap - videoSpent) : null;
  const stopsAt = (withLeft: boolean) =>
    withLeft ? `${formatUsd(cap)}, ${formatUsd(left)} left` : formatUsd(cap);
  const facts: Fact[] = [{ label: 'spent', value: overTakes(formatUsd(videoSpent), take.take_no) }];
  if (past) {
    facts.push({ label: 'to finish', value: '$0' }, { label: 'plan for', value: '$0' });
    if (isKnown(cap)) facts.push({ label: 'stops at', value: stopsAt(true) });
    return facts;
  }
  if (row?.typical_usd) {
    const [low, high] = row.typical_usd;
    facts.push({
      label: 'to finish typically',
      value: formatUsdRange([atLeastZero(low - spent), atLeastZero(high - spent)]),
    });
  }
  if (isKnown(row?.planning_usd)) {
    let planFor = atLeastZero(row.planning_usd - spent);
    if (left !== null) planFor = Math.min(planFor, left);
    facts.push({ label: 'plan for', value: formatUsd(planFor) });
  }
  if (isKnown(cap)) facts.push({ label: 'stops at', value: stopsAt(videoSpent > 0) });
  return facts;
}

/** The live meter's readings: the stage, the spend, the time and the plan's use. */
export function liveReadings(
  stage: string,
  meter: Meter | null | undefined,
  planPercentTime?: string | null,
): string[] {
  const readings = [stageWord(stage)];
  if (!meter) return readings;
  if (isKnown(meter.tokens)) {
    readings.push(
      isKnown(meter.cap_tokens)
        ? `${formatTokens(meter.tokens)} of ${formatTokens(meter.cap_tokens)} tokens`
        : `${formatTokens(meter.tokens)} tokens`,
    );
  } else if (isKnown(meter.spent_usd)) {
    readings.push(
      isKnown(meter.cap_usd)
        ? `${formatUsd(meter.spent_usd)} of ${formatUsd(meter.cap_usd)}`
        : `${formatUsd(meter.spent_usd)} so far`,
    );
  }
  readings.push(formatSpan(meter.elapsed_seconds));
  const plan = planUseReading(meter.plan_percent, meter.plan_window, planPercentTime);
  if (plan) readings.push(plan);
  return readings;
}

/** How much of its cap the video has used, from 0 to 1; null when that can't be known. */
export function capFraction(meter: Meter | null | undefined): number | null {
  if (!meter) return null;
  const [used, cap] = isKnown(meter.tokens)
    ? [meter.tokens, meter.cap_tokens]
    : [meter.spent_usd, meter.cap_usd];
  if (!isKnown(used) || !isKnown(cap) || cap <= 0) return null;
  return Math.min(Math.max(used / cap, 0), 1);
}

import { formatTokens, formatUsd, formatUsdRange, isKnown, plural } from '$lib/format';
import { CODEX } from '../take';

export interface ReviseTake {
  runner: string;
  spent_usd?: number | null;
  cap_usd?: number | null;
  video_spent_usd?: number | null;
  spent_tokens?: number | null;
  cap_tokens?: number | null;
  video_spent_tokens?: number | null;
}

export interface ReviseEstimate {
  range: string;
  detail: string;
  button: string;
}

/** What a revision of the marked lines may cost: a fifth to a half of what this take spent. */
export function reviseEstimate(take: ReviseTake, marks: number): ReviseEstimate {
  const codex = take.runner === CODEX;
  const spent = (codex ? take.spent_tokens : take.spent_usd) ?? 0;
  const cap = codex ? take.cap_tokens : take.cap_usd;
  const used = (codex ? take.video_spent_tokens : take.video_spent_usd) ?? 0;
  const left = isKnown(cap) ? Math.max(0, cap - used) : null;
  const amount = (value: number) => (codex ? `${formatTokens(value)} tokens` : formatUsd(value));
  const revise = `Revise ${plural(marks, 'marked line')}`;
  const capSentence =
    left === null ? '' : ` It stops at the video's cap, ${amount(left)} from now.`;
  if (spent <= 0) {
    return {
      range: 'unknown',
      detail: `Nothing this take spent to go by.${capSentence}`,
      button: revise,
    };
  }
  const round = (value: number) => (codex ? Math.round(value) : Math.round(value * 100) / 100);
  const half = round(spent / 2);
  const low = round(spent / 5);
  const high = left === null ? half : Math.min(half, left);
  const range = codex
    ? `about ${formatTokens(low)}-${formatTokens(high)} tokens`
    : `about ${formatUsdRange([low, high])}`;
  const detail = codex
    ? `A fifth to a half of the ${formatTokens(spent)} tokens this take used.${capSentence}`
    : `A fifth to a half of the ${formatUsd(spent)} this take spent, at API list prices.${capSentence}`;
  let button = `${revise}: ${range}`;
  if (left !== null && half >= left) {
    button = `${revise}: at most ${amount(left)}, where the video's cap stops it`;
  } else if (left !== null) {
    button = `${revise}: ${range}, stops at the video's cap, ${amount(left)} left`;
  }
  return { range, detail, button };
}

import { formatPercent, formatUsd } from '$lib/format';
import type { CapUnit } from '../caps';
import { words } from '../words';

/** What raising a paused take's cap sends: exactly one of these. */
export type RaisedCap = { cap_usd: number } | { cap_tokens: number } | { cap_percent: number };

export interface RaiseTake {
  cap_usd?: number | null;
  cap_tokens?: number | null;
  cap_used_percent?: number | null;
  video_spent_usd?: number | null;
  video_spent_tokens?: number | null;
}

export type RaiseCheck = { ok: true; value: RaisedCap } | { ok: false; reason: string };

const MOST_DOLLARS = 10_000;

/** The value the raise field starts with: twice the cap, where the take has one. */
export function suggestedCap(take: RaiseTake, unit: CapUnit): string {
  if (unit === 'percent') {
    const percent = take.cap_used_percent;
    return percent == null ? '' : String(Math.min(percent * 2, 100));
  }
  if (unit === 'tokens') return take.cap_tokens == null ? '' : String(take.cap_tokens * 2);
  return take.cap_usd == null ? '' : (take.cap_usd * 2).toFixed(2);
}

/** Reads what the learner typed as the video's new cap. */
export function checkRaise(text: string, unit: CapUnit, take: RaiseTake): RaiseCheck {
  if (unit === 'percent') return checkPercent(text, take.cap_used_percent ?? 0);
  if (unit === 'tokens') return checkTokens(text, take.video_spent_tokens ?? 0);
  return checkDollars(text, take.video_spent_usd ?? 0);
}

function checkPercent(text: string, current: number): RaiseCheck {
  const typed = text.trim().replace(/%$/, '').trim();
  const percent = /^\d+(\.\d+)?$|^\.\d+$/.test(typed) ? Number(typed) : NaN;
  if (!(percent > current && percent <= 100)) {
    return {
      ok: false,
      reason: `The new cap on your plan's limit must be above ${formatPercent(current)} and at most 100%.`,
    };
  }
  // One decimal, halves upward; rounding to thousandths first keeps 45.35 from reading 45.34999.
  return { ok: true, value: { cap_percent: Math.round(Math.round(percent * 1000) / 100) / 10 } };
}

function checkTokens(text: string, used: number): RaiseCheck {
  const typed = text.replace(/[,_\s]/g, '');
  const tokens = /^\d+$/.test(typed) ? Number(typed) : NaN;
  if (!(tokens > used) || !Number.isSafeInteger(tokens)) {
    return { ok: false, reason: 'The new token cap must be above what the video has used.' };
  }
  return { ok: true, value: { cap_tokens: tokens } };
}

function checkDollars(text: string, spent: number): RaiseCheck {
  const typed = text
    .trim()
    .replace(/^\$\s*/, '')
    .replaceAll(',', '');
  const spentCents = Math.round(spent * 100);
  const cents = /^\d+(\.\d{1,2})?$/.test(typed) ? Math.round(Number(typed) * 100) : NaN;
  if (cents > MOST_DOLLARS * 100) {
    return { ok: false, reason: `A video's cap is at most ${formatUsd(MOST_DOLLARS)}.` };
  }
  if (!(cents >= spentCents + 1)) {
    return {
      ok: false,
      reason: `The new cap must be above the ${formatUsd(spentCents / 100)} this video has used.`,
    };
  }
  return { ok: true, value: { cap_usd: cents / 100 } };
}

/** The hint under a cap that passes its check. */
export function raiseHint(unit: CapUnit): string {
  if (unit === 'percent') return words.raiseHintPercent;
  if (unit === 'tokens') return words.raiseHintTokens;
  return words.raiseHintDollars;
}

export function raiseLabel(unit: CapUnit): string {
  if (unit === 'percent') return words.raisePercent;
  if (unit === 'tokens') return words.raiseTokens;
  return words.raiseDollars;
}

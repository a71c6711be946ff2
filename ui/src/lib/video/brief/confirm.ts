// What starting a take asks the learner to confirm, and whether what they gave is enough.
import type { BriefConfirm, ConfirmKind } from '$lib/api/generated';
import { formatCount, formatUsd } from '$lib/format';

/** What the video used over its earlier takes; empty for a first take. */
export interface SoFar {
  spent?: number | null;
  cap?: number | null;
  tokens?: number | null;
  capTokens?: number | null;
}

export interface Confirmation {
  kind: ConfirmKind;
  ticked: true;
  cap_usd?: number | null;
}

export interface ConfirmPlan {
  /** The box's words, when there is a box. */
  box: string | null;
  /** The cap field's prompt, when there is a cap field. */
  capPrompt: string | null;
  /** The highest cap that may be typed, as a plain number. */
  most: number | null;
  capSpent: boolean;
}

const CAP_SENTENCE = ' Type the cap this video stops at';

const spentOf = (soFar: SoFar) => Math.max(0, soFar.spent ?? 0);

export function confirmPlan(confirm: BriefConfirm, soFar: SoFar): ConfirmPlan {
  const most = confirm.cap_usd === null ? null : confirm.cap_usd + spentOf(soFar);
  const capSpent =
    confirm.cap_usd !== null &&
    soFar.spent !== null &&
    soFar.spent !== undefined &&
    (soFar.cap ?? confirm.cap_usd) - soFar.spent < 0.01;
  let box: string | null = null;
  if (confirm.kind === 'checkbox') box = confirm.label;
  if (confirm.kind === 'checkbox-and-cap') {
    const cut = confirm.label.indexOf(CAP_SENTENCE);
    box = cut > 0 ? confirm.label.slice(0, cut) : confirm.label;
  }
  let capPrompt: string | null = null;
  if (capSpent) {
    capPrompt = `Type a higher cap for every take of this video, up to ${formatUsd(most)}.`;
  } else if (confirm.kind === 'checkbox-and-cap') {
    capPrompt = `Type the cap this video stops at, up to ${formatUsd(most)}.`;
  }
  return { box, capPrompt, most, capSpent };
}

export type Readiness =
  { ready: true; confirmation: Confirmation } | { ready: false; reason: string };

/** A typed amount in dollars: digits with at most two decimals, after a "$" and commas go. */
export function typedDollars(text: string): number | null {
  const plain = text
    .trim()
    .replace(/^\$\s*/, '')
    .replaceAll(',', '');
  return /^\d+(\.\d{1,2})?$/.test(plain) ? Math.round(Number(plain) * 100) / 100 : null;
}

export function readiness(
  confirm: BriefConfirm,
  tierLabel: string,
  soFar: SoFar,
  ticked: boolean,
  capText: string,
): Readiness {
  const { kind } = confirm;
  if (!ticked && kind !== 'button') {
    return {
      ready: false,
      reason: 'Tick the box to confirm you understand what this video can cost.',
    };
  }
  if (confirm.cap_usd === null) {
    const { capTokens } = soFar;
    if (capTokens !== null && capTokens !== undefined && (soFar.tokens ?? 0) >= capTokens) {
      return {
        ready: false,
        reason: "This video's token cap is spent over its takes, so a new take can't start.",
      };
    }
    return { ready: true, confirmation: { kind, ticked: true } };
  }
  const spend = spentOf(soFar);
  const most = confirm.cap_usd + spend;
  const typed = capText.trim();
  if (kind === 'checkbox-and-cap' && !typed) {
    return { ready: false, reason: `Type the cap this video stops at, up to ${formatUsd(most)}.` };
  }
  let newCap: number | null = null;
  if (typed) {
    newCap = typedDollars(typed);
    if (newCap === null || newCap < 1 || newCap > most) {
      return {
        ready: false,
        reason: `A ${tierLabel.toLowerCase()} stops at a cap from $1 to ${formatUsd(most)}.`,
      };
    }
  }
  const inForce = newCap ?? soFar.cap ?? confirm.cap_usd;
  if (inForce - spend < 0.01) {
    return {
      ready: false,
      reason: `This video has used ${formatUsd(spend)} of its ${formatUsd(inForce)} cap over its takes. Type a higher cap to make a new take.`,
    };
  }
  return { ready: true, confirmation: { kind, ticked: true, cap_usd: newCap } };
}

/** The button's reason shows only once the learner has done something, so a fresh form is calm. */
export function reasonWorthShowing(
  kind: ConfirmKind,
  ticked: boolean,
  capText: string,
  capSpent: boolean,
): boolean {
  return kind === 'button' || ticked || capText.trim() !== '' || capSpent;
}

export function startLabel(confirm: BriefConfirm, soFar: SoFar, capText: string): string {
  if (confirm.cap_usd === null) {
    const capTokens = soFar.capTokens ?? confirm.cap_tokens;
    if (capTokens === null || capTokens === undefined) return confirm.label;
    const used = soFar.tokens ?? 0;
    const left = used > 0 ? `, ${formatCount(Math.max(0, capTokens - used))} left` : '';
    return `Start: stop at ${formatCount(capTokens)} tokens${left}`;
  }
  const spend = spentOf(soFar);
  const cap = typedDollars(capText) ?? soFar.cap ?? confirm.cap_usd;
  const left = spend > 0 ? `, ${formatUsd(Math.max(0, cap - spend))} left` : '';
  return `Start: stop at ${formatUsd(cap)}${left}`;
}

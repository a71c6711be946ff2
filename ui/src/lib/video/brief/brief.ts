// How the brief words what the desk read of a lesson and what the learner chose for its video.
import type { AudioStatus, Brief, Choices, TierCost } from '$lib/api/generated';
import type { Option } from '$lib/controls';
import { formatCount, formatPercent, formatUsd, formatUsdRange } from '$lib/format';
import { planUseLine } from '../plan-use';
import { CODEX } from '../take';
import { words } from '../words';

const MOST_OPENING_WORDS = 30;
const MOST_BANS = 10;
const LONGEST_BAN = 200;

/** What is wrong with an edited opening, or null. A blank one goes back to the lesson's own. */
export function openingProblem(text: string): string | null {
  if (!text.trim()) return null;
  const count = openingWords(text);
  if (count === 0) return "Write the opening in words, or leave the lesson's own.";
  if (count > MOST_OPENING_WORDS) {
    return `The opening is one spoken line of at most 30 words; yours has ${count}.`;
  }
  if (/[–—]/.test(text)) {
    return 'The opening uses a dash; break the clause with a comma, a colon or a full stop.';
  }
  return null;
}

export function openingWords(text: string): number {
  return text.split(/\s+/).filter((piece) => /[\p{L}\p{N}]/u.test(piece)).length;
}

/** The opening to send: whitespace made single, or null for the lesson's own. */
export function savedOpening(text: string): string | null {
  const single = text.trim().replace(/\s+/g, ' ');
  return single || null;
}

const SOURCES: Record<string, string> = {
  question: "the lesson's own question",
  'framing-line': 'the line the lesson frames itself with',
  'first-line': "the lesson's first line",
  title: "the lesson's title, asked as the question it answers",
  learner: "your own line, in place of the lesson's",
};

export function openingSource({ kind, section }: Brief['opening']): string {
  const named = section && kind !== 'title' && kind !== 'learner' ? `, in ${section}` : '';
  return `${SOURCES[kind] ?? ''}${named}`;
}

export interface TierRow {
  tier: string;
  label: string;
  offered: boolean;
  reason: string | null;
  length: string;
  frames: string;
  typical: string | null;
  planFor: string | null;
  stopsAt: string;
  time: string;
  basis: string;
  note: string | null;
  chosen: boolean;
}

export function tierRows(brief: Brief): TierRow[] {
  const codex = brief.runner.id === CODEX;
  return brief.costs.map((cost) => {
    const target = brief.inferred.tiers.find(({ tier }) => tier === cost.tier);
    const makes = brief.runner.tiers.includes(cost.tier);
    const offered = cost.offered && (makes || !brief.runner.eligible);
    const reason = cost.offered
      ? brief.runner.eligible && !makes
        ? words.tierNotYet
        : null
      : cost.reason;
    return {
      tier: cost.tier,
      label: cost.label,
      offered,
      reason,
      length: target?.length ?? '',
      frames: target ? `up to ${target.frames_max} frames` : '',
      typical:
        codex || !cost.typical_usd
          ? null
          : `${cost.basis === 'estimate' ? 'about ' : 'typically '}${formatUsdRange(cost.typical_usd)}`,
      planFor:
        codex || cost.planning_usd === null ? null : `plan for ${formatUsd(cost.planning_usd)}`,
      stopsAt: stopsAt(cost, codex),
      time: `${cost.agent_time} of agent time`,
      basis: cost.basis,
      note: cost.note,
      chosen: cost.tier === brief.chose.tier,
    };
  });
}

function stopsAt(cost: TierCost, codex: boolean): string {
  if (codex) {
    const parts = [
      cost.cap_tokens !== null ? `${formatCount(cost.cap_tokens)} tokens` : null,
      cost.cap_plan_percent !== null
        ? `${formatPercent(cost.cap_plan_percent)} of your plan's limit`
        : null,
    ].filter((part) => part !== null);
    return parts.length ? `stops at ${parts.join(' or ')}` : 'no cap set';
  }
  return cost.cap_usd !== null ? `stops at ${formatUsd(cost.cap_usd)}` : 'no cap set';
}

/** The value of the first option, which chooses nothing. */
export const NONE_CHOSEN = '';

export function focusOptions(brief: Brief): Option[] {
  return [
    { value: NONE_CHOSEN, label: words.focusNone, description: words.focusNoneHint },
    ...brief.sections.map((section, index) => ({
      value: section.title,
      label: `§${index + 1} ${section.title}`,
      description:
        section.minutes !== null ? `about ${section.minutes} min in the lesson` : undefined,
    })),
  ];
}

export function narratorOptions(audio: AudioStatus | null | undefined): Option[] {
  const engines = new Map(audio?.engines.map((engine) => [engine.id, engine]) ?? []);
  const voices = (audio?.voices ?? []).filter(
    (voice) => voice.installed && voice.engine !== 'system' && engines.get(voice.engine)?.ready,
  );
  return [
    { value: NONE_CHOSEN, label: words.voiceDefault, description: words.voiceDefaultHint },
    ...voices.map((voice) => ({
      value: voice.id,
      label: `${voice.label} · ${engines.get(voice.engine)?.label || voice.engine}`,
      description: voice.hint ? `${voice.language}, ${voice.hint}` : voice.language,
    })),
  ];
}

export function narratorLine(voice: Brief['chose']['voice']): { text: string; missing: boolean } {
  if (voice.state === 'missing') return { text: voice.next_step, missing: true };
  const narrator = voice.narrator ? ', the voice videos are made with' : '';
  return { text: `${voice.label} (${voice.engine})${narrator}`, missing: false };
}

export function banProblem(text: string, bans: readonly string[]): string | null {
  const ban = text.trim().replace(/\s+/g, ' ');
  if (!ban) return null;
  if (ban.length > LONGEST_BAN) return 'Keep each ban under 200 characters.';
  if (bans.some((each) => each.toLowerCase() === ban.toLowerCase())) {
    return 'That ban is on the list already.';
  }
  if (bans.length >= MOST_BANS) return 'A video takes at most 10 bans.';
  return null;
}

/** The choices with the ban added, or unchanged when it may not be. */
export function withBan(choices: Choices, text: string): Choices {
  const bans = choices.bans ?? [];
  const ban = text.trim().replace(/\s+/g, ' ');
  if (!ban || banProblem(ban, bans)) return choices;
  return { ...choices, bans: [...bans, ban] };
}

export interface Fact {
  label: string;
  value: string;
  detail: string;
  warn?: boolean;
}

export function inferredFacts(brief: Brief): Fact[] {
  const { level, target } = brief.inferred;
  return [
    {
      label: 'level',
      value: level === 'beginner' ? 'Beginner' : 'Standard',
      detail: words.levelHint,
    },
    {
      label: 'length',
      value: target.length,
      detail: `${target.label.toLowerCase()}, at the narrator's 2.54 words a second`,
    },
    {
      label: 'word budget',
      value: `${target.words_min} to ${target.words_max} words`,
      detail: `about ${target.lines} lines of at most 30 words`,
    },
    { label: 'frames', value: `up to ${target.frames_max}`, detail: words.framesHint },
  ];
}

export function factsAround(brief: Brief): Fact[] {
  const { budget, plan_use: use, next_class: next, runner } = brief;
  const codex = runner.id === CODEX;
  const unpriced =
    budget.unpriced_calls > 0
      ? `, and ${budget.unpriced_calls} call${budget.unpriced_calls === 1 ? '' : 's'} of unknown cost`
      : '';
  const money: Fact = codex
    ? {
        label: 'video budget, this month',
        value: `${formatCount(budget.tokens)} tokens`,
        detail: `used on Codex videos this month; Codex reports no price, so the ${formatUsd(budget.monthly_usd)} budget counts Claude Code only`,
      }
    : {
        label: 'video budget, this month',
        value: `${formatUsd(budget.left_usd)} left`,
        detail: `${formatUsd(budget.spent_usd)} of ${formatUsd(budget.monthly_usd)} spent on videos${unpriced}`,
        warn: budget.left_usd <= 0,
      };
  const reading = use ? planUseLine(use) : '';
  const plan: Fact = {
    label: `${runner.label} plan`,
    value: reading || 'not reported yet',
    detail: reading ? words.planUseSource : words.noPlanUse,
    warn:
      !!use && (use.using_overage || use.status === 'rejected' || use.status === 'allowed_warning'),
  };
  const collides = !!next && (next.collides_with_plan || next.collides_with_video);
  const classFact: Fact = next
    ? {
        label: 'next class',
        value: `${next.label}, ${next.when}`,
        detail: collides ? words.classCollides : `prepares from ${next.preparing_from}`,
        warn: collides,
      }
    : { label: 'next class', value: 'none scheduled', detail: words.noClassAhead };
  const runnerFact: Fact = {
    label: words.runnerFact,
    value: `${runner.label} · ${runner.model}`,
    detail: runner.eligible ? words.runnerSignedIn : (runner.reason ?? ''),
    warn: !runner.eligible,
  };
  return [money, plan, classFact, runnerFact];
}

/** Why the brief's own start stays shut, whatever the control says: the notice, or a blocker. */
export function briefBlocker(brief: Brief): string | null {
  if (!brief.consent.current) return words.consentFirst;
  return brief.blockers.length ? brief.blockers.join(' ') : null;
}

export function startBlocker(brief: Brief, locked: boolean): string | null {
  if (locked) return words.locked;
  const chosen = tierRows(brief).find((row) => row.chosen);
  if (chosen && !chosen.offered) return chosen.reason;
  return briefBlocker(brief);
}

export function finePrint(brief: Brief): { text: string; warn: boolean } {
  if (brief.runner.id === CODEX) return { text: words.codexNoPrice, warn: false };
  if (brief.plan_use?.using_overage) return { text: words.apiEquivalentOverage, warn: true };
  return { text: words.apiEquivalent, warn: false };
}

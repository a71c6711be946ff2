import type { CallSummary } from '$lib/api/generated';
import type { BadgeTone } from '$lib/controls';
import { plural, UNKNOWN } from '$lib/format';
import { money, tokens } from './formats';
import { ON_A_PLAN } from './month';
import { billing, overageTerms, runnerLabel } from './runners';

type Words = Partial<Record<string, string>>;

const PURPOSES: Words = {
  narration: 'Listening script',
  'json-repair': 'Answer repair',
  'course-draft': 'Class draft',
  'course-review': 'Class review',
  'course-fix': 'Class change',
  'course-practice': 'Practice questions',
  'course-bank': 'Question bank',
  'course-source': 'Class sources',
  'course-tutor': 'Tutor chat',
};

const ERRORS: Words = {
  'usage-limit': "The plan's usage limit was reached.",
  'budget-stop': 'Stopped at its spending cap.',
  'max-turns': 'Stopped at its turn limit.',
  'executable-missing': "The runner's program was not found.",
  timeout: 'The call ran out of time.',
  'process-failed': 'The runner exited with an error.',
  'invalid-response': 'The answer could not be used.',
  'quality-failed': 'The answer failed the quality check.',
  'io-failed': 'A file could not be read or written.',
  'provider-failed': 'The provider returned an error.',
  interrupted: 'The desk closed before the call finished; its cost is unknown.',
};

/** Failures that are a limit doing its work. */
const LIMITS: Words = {
  'usage-limit': 'usage limit',
  'budget-stop': 'budget stop',
  'max-turns': 'turn limit',
};

const WINDOWS: Words = {
  five_hour: '5-hour limit',
  seven_day: 'weekly limit',
  seven_day_opus: 'weekly Opus limit',
  seven_day_sonnet: 'weekly Sonnet limit',
  overage: 'extra usage',
};

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/** Most purposes read well as they are named: "session-plan" is "Session plan". */
export function purposeLabel(purpose: string): string {
  const [, stage] = /^video\.(.*)/.exec(purpose) ?? [];
  if (stage !== undefined) return `Video: ${stage.replace(/[-_]/g, ' ')}`;
  return PURPOSES[purpose] ?? capitalised(purpose.replace(/[-_.]/g, ' ').trim());
}

export interface Chip {
  label: string;
  tone: BadgeTone | 'live';
  detail?: string;
}

export function statusChip({
  status,
  error_kind,
}: Pick<CallSummary, 'status' | 'error_kind'>): Chip {
  if (status === 'succeeded') return { label: status, tone: 'ok' };
  if (status === 'running') return { label: status, tone: 'live' };
  const kind = status === 'interrupted' ? status : (error_kind ?? '');
  const detail = ERRORS[kind] ?? kind;
  if (status !== 'failed') return { label: status, tone: 'muted', detail };
  return { label: LIMITS[kind] ?? status, tone: kind in LIMITS ? 'warn' : 'bad', detail };
}

/** Where the call left the plan's limits; empty when there is nothing to say. */
export function rateLimitLine(
  { runner, rate_limit: limit }: Pick<CallSummary, 'runner' | 'rate_limit'>,
  now: number,
): string {
  if (!limit) return '';
  if (limit.using_overage) return `${overageTerms(runner).word}: billed past your plan`;
  const name = limit.window
    ? (WINDOWS[limit.window] ?? limit.window.replaceAll('_', ' '))
    : 'plan limit';
  if (limit.status === 'allowed_warning') {
    return `${name} ${limit.utilization === null ? 'nearly' : `${Math.round(limit.utilization * 100)}%`} used`;
  }
  if (limit.status !== 'rejected') return '';
  if (limit.resets_at === null) return `${name} reached`;
  const secondsLeft = limit.resets_at - now / 1000;
  if (secondsLeft <= 0) return `${name} reached; it has reset since`;
  const hours = Math.round(secondsLeft / 3600);
  return `${name} reached, resets in ${hours < 1 ? 'under an hour' : plural(hours, 'hour')}`;
}

interface Cost {
  amount: string;
  tag?: 'billed' | 'est.';
  tip: string;
}

export function costCell(
  call: Pick<CallSummary, 'runner' | 'metered' | 'status' | 'cost_usd' | 'rate_limit'>,
): Cost {
  if (call.status === 'running') return { amount: '…', tip: 'Still running' };
  const kind = billing(call);
  if (kind === 'local' || kind === 'free') {
    const why = kind === 'local' ? 'Ran on this machine' : 'Free model';
    return { amount: money(call.cost_usd ?? 0), tip: `${why}: not billed` };
  }
  const amount = money(call.cost_usd);
  const known = amount !== UNKNOWN;
  if (kind === 'key') {
    return {
      amount,
      tag: 'billed',
      tip: `Billed to your key${known ? '' : '; the provider reported no price.'}`,
    };
  }
  if (call.rate_limit?.using_overage) {
    const { word, account } = overageTerms(call.runner);
    const billed = `${capitalised(word)} past your plan, billed to your ${account} account`;
    return { amount, tag: 'billed', tip: known ? billed : `${billed}; no price was reported.` };
  }
  if (!known) return { amount, tip: `${runnerLabel(call.runner)} reported no cost.` };
  return { amount, tag: 'est.', tip: `API-equivalent estimate. ${ON_A_PLAN}` };
}

interface Owner {
  kind?: 'session' | 'class';
  text: string;
  tip: string;
}

export function ownerOf(key: string | null, classLabel: (id: string) => string | undefined): Owner {
  if (key === null) return { text: 'desk', tip: 'Not tied to a session or a class' };
  const [, scope, id = ''] = /^(session|catalog|classroom):(.*)/.exec(key) ?? [];
  if (!scope) return { text: key, tip: key };
  if (scope === 'session') {
    return {
      kind: 'session',
      text: id.replace(/^[a-z]+-/, '').slice(0, 8),
      tip: `Study session ${id}`,
    };
  }
  const label = classLabel(id) ?? id;
  return { kind: 'class', text: label, tip: `Class material for ${label}` };
}

export function tokenCell(call: CallSummary): { text: string; cache?: string; tip?: string } {
  if (call.input_tokens === null && call.output_tokens === null) {
    return { text: '-', tip: 'The runner reported no token figures' };
  }
  const about = call.tokens_estimated ? '~' : '';
  const written = (call.cache_write_5m_tokens ?? 0) + (call.cache_write_1h_tokens ?? 0);
  return {
    text: `${about}${tokens(call.input_tokens)} in, ${about}${tokens(call.output_tokens)} out`,
    cache: [
      call.cached_tokens && `${tokens(call.cached_tokens)} cached`,
      written && `${tokens(written)} written`,
    ]
      .filter(Boolean)
      .join(', '),
    tip: about ? 'Counted from the text: the runner reported no token figures' : undefined,
  };
}

/** For a call that stood in for a failed one, which may be too old to be among `calls`. */
export function fallbackTag(
  failedId: string,
  calls: readonly CallSummary[],
): { text: string; tip: string } {
  const failed = calls.find(({ id }) => id === failedId);
  if (!failed) return { text: 'fallback', tip: 'Ran because another runner failed' };
  const label = runnerLabel(failed.runner);
  return { text: `fallback after ${label}`, tip: `Ran because the ${label} call failed` };
}

import { formatDayTime, formatPercent, formatTokens, formatUsd, isKnown } from '$lib/format';
import { capUnit } from './caps';
import { windowName } from './plan-use';
import { studioView, type ViewTone } from './status';
import { CODEX, isLocalStage, type PlanUse, type TakeFacts } from './take';
import { words } from './words';

export type CardTone = ViewTone | 'done';

/** What the state card says of a take that is not at a gate of its own. */
export interface StateCard {
  tone: CardTone;
  eyebrow: string;
  heading: string;
  hint: string;
  detail: string | null;
  /** Names the detail, when it is labelled. */
  detailLabel: string | null;
  /** The card offers the Voices tab. */
  voicesTab: boolean;
}

export interface CardContext {
  planUse?: PlanUse | null;
  /** The brief says the narrator's voice isn't installed. */
  voiceMissing?: boolean;
  now?: number;
}

/** A failed take that Vellacord's check turned down, so that it can't be retried. */
export function refusedForGood(take: TakeFacts): boolean {
  return (
    take.status === 'failed' &&
    !take.resumable &&
    (take.stop_detail ?? '').startsWith("Vellacord's check")
  );
}

/** The card of a take, read at its live stage; null where the take's view has none. */
export function stateCard(take: TakeFacts, context: CardContext = {}): StateCard | null {
  const body = cardBody(take, context);
  if (!body) return null;
  const what =
    body.tone === 'running'
      ? words.eyebrowWorking
      : body.tone === 'done'
        ? words.eyebrowLater
        : body.tone.toUpperCase();
  return {
    detail: null,
    detailLabel: null,
    voicesTab: false,
    ...body,
    eyebrow: words.takeEyebrow(take.take_no, what),
  };
}

type Body = Omit<StateCard, 'eyebrow' | 'detail' | 'detailLabel' | 'voicesTab'> &
  Partial<Pick<StateCard, 'detail' | 'detailLabel' | 'voicesTab'>>;

function cardBody(take: TakeFacts, context: CardContext): Body | null {
  const view = studioView(take);
  const local = isLocalStage(take.stage);
  const detail = take.stop_detail || null;
  switch (view) {
    case 'running':
    case 'revising':
      return {
        tone: 'running',
        heading:
          take.stage === 'voice'
            ? words.voicingHeading
            : take.revising
              ? words.revisingHeading
              : words.runningHeading,
        hint: words.runningHint,
      };
    case 'held':
      return {
        tone: 'waiting',
        heading: take.stage === 'sketch' ? words.heldSketchHeading : words.heldAssembleHeading,
        hint: take.resumable ? words.heldHint : words.heldNoResume,
        detail,
        detailLabel: detail && words.deskSaid,
      };
    case 'paused':
      return {
        tone: 'paused',
        heading: pausedHeading(take, context.planUse, context.now),
        hint: local ? words.pausedLocalHint : words.pausedHint,
        detail,
      };
    case 'failed':
      if (refusedForGood(take)) {
        return {
          tone: 'failed',
          heading: words.failedHeading,
          hint: words.failedForGood,
          detail,
          detailLabel: words.checkSaid,
        };
      }
      return {
        tone: 'failed',
        heading: words.errorHeading,
        hint: !take.resumable ? words.errorNoRetry : local ? words.errorLocalHint : words.errorHint,
        detail,
        detailLabel: words.deskSaid,
      };
    case 'interrupted':
      return {
        tone: 'stopped',
        heading: words.interruptedHeading,
        hint: local ? words.interruptedLocalHint : words.interruptedHint,
        detail,
      };
    case 'cancelled':
      return {
        tone: 'stopped',
        heading: words.cancelledHeading,
        hint: words.cancelledHint,
        detail,
      };
    case 'needs-voice':
      return {
        tone: 'waiting',
        heading: words.needsVoiceHeading,
        hint: context.voiceMissing ? words.needsVoiceInstall : words.needsVoiceResume,
        detail,
        voicesTab: context.voiceMissing ?? false,
      };
    case 'approved':
      return { tone: 'done', heading: words.approvedHeading, hint: words.approvedHint };
    default:
      return null;
  }
}

/** Why a paused take stopped, as the card's heading. */
export function pausedHeading(
  take: TakeFacts,
  planUse?: PlanUse | null,
  now: number = Date.now(),
): string {
  const codex = take.runner === CODEX;
  switch (take.stop_kind) {
    case 'usage-limit': {
      const limit =
        planUse?.status === 'rejected' && planUse.window
          ? `${windowName(planUse.window)} limit`
          : "your plan's limit";
      const resets = planUse?.resets_at ? Date.parse(planUse.resets_at) : NaN;
      const when = resets > now ? `, resets ${formatDayTime(resets, now)}` : '';
      return `Paused: ${limit} reached${when}.`;
    }
    case 'overage':
      return codex
        ? 'Paused before Codex would spend credits past your plan.'
        : 'Paused before this video would run on extra usage.';
    case 'cap':
      return codex ? codexCapHeading(take) : dollarCapHeading(take);
    case 'budget':
      return "Paused: this month's video budget is spent.";
    case 'lock':
      return 'Paused while the desk is locked for study.';
    case 'class':
      return "Paused so a class's lesson comes first.";
    default:
      return 'Paused.';
  }
}

function codexCapHeading(take: TakeFacts): string {
  if (capUnit(take) === 'percent' && isKnown(take.cap_used_percent)) {
    return `Paused at this video's cap of ${formatPercent(take.cap_used_percent)} of your plan's limit, over its takes.`;
  }
  if (isKnown(take.cap_tokens)) {
    return `Paused at this video's cap of ${formatTokens(take.cap_tokens)} tokens, with ${formatTokens(take.video_spent_tokens)} used.`;
  }
  return "Paused at this video's cap.";
}

function dollarCapHeading(take: TakeFacts): string {
  if (!isKnown(take.cap_usd)) return "Paused at this video's cap.";
  return `Paused at this video's ${formatUsd(take.cap_usd)} cap, with ${formatUsd(take.video_spent_usd)} spent.`;
}

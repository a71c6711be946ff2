// Who may make video lessons, as the Usage screen's card groups and words it.
import type { VideoEligibility } from '$lib/api/generated';

type SignIn = VideoEligibility['sign_in'];

export interface SignInText {
  text: string;
  style: 'subscription' | 'api-key' | 'muted';
  /** Said in small print or as a tooltip when the sign-in could not be confirmed. */
  detail: string | null;
}

const OWN_CARDS = new Set(['claude-cli', 'codex-cli']);

export function signInText(signIn: SignIn, runner: string): SignInText {
  if (runner === 'ollama-api') return { text: 'no sign-in', style: 'muted', detail: null };
  switch (signIn.kind) {
    case 'subscription': {
      const plan = signIn.plan ? `: ${signIn.plan[0]?.toUpperCase()}${signIn.plan.slice(1)}` : '';
      return { text: `subscription${plan}`, style: 'subscription', detail: null };
    }
    case 'api-key':
      return { text: 'API key', style: 'api-key', detail: null };
    case 'signed-out':
      return { text: 'signed out', style: 'muted', detail: null };
    default:
      return { text: 'not confirmed', style: 'muted', detail: signIn.detail };
  }
}

export interface RefusedGroup {
  reason: string;
  entries: VideoEligibility[];
  /** The one sign-in all its runners share, if they do. */
  signIn: SignIn | null;
}

/** Runners refused for the same reason share a card; Claude Code and Codex keep their own. */
export function eligibilityCards(entries: readonly VideoEligibility[]): {
  own: VideoEligibility[];
  groups: RefusedGroup[];
} {
  const counts = new Map<string, number>();
  for (const { eligible, reason } of entries) {
    if (!eligible && reason) counts.set(reason, (counts.get(reason) ?? 0) + 1);
  }
  const own: VideoEligibility[] = [];
  const groups = new Map<string, VideoEligibility[]>();
  for (const entry of entries) {
    const { reason } = entry;
    const shared = !entry.eligible && reason && (counts.get(reason) ?? 0) > 1;
    if (shared && !OWN_CARDS.has(entry.runner))
      groups.set(reason, [...(groups.get(reason) ?? []), entry]);
    else own.push(entry);
  }
  return {
    own,
    groups: [...groups].map(([reason, members]) => ({
      reason,
      entries: members,
      signIn: members.every((each) => sameSignIn(each.sign_in, members[0]!.sign_in))
        ? members[0]!.sign_in
        : null,
    })),
  };
}

function sameSignIn(a: SignIn, b: SignIn): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** The small print under a refused card: the sign-in's own detail, when it adds something. */
export function refusalDetail(entry: VideoEligibility): string | null {
  const { sign_in: signIn, reason } = entry;
  if (signIn.kind !== 'unknown' || entry.runner === 'ollama-api') return null;
  return reason?.includes(signIn.detail) ? null : signIn.detail;
}

export const VIDEO_KINDS = [
  ['template', 'Template recap'],
  ['crafted', 'Crafted recap'],
  ['explainer', 'Chapter explainer'],
] as const;

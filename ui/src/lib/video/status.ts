import type { TakeFacts } from './take';

/** Where a take stands, as the studio shows it. */
export type StudioView =
  | 'brief'
  | 'running'
  | 'revising'
  | 'editing'
  | 'sketching'
  | 'changing'
  | 'assembling'
  | 'rendering'
  | 'script'
  | 'needs-voice'
  | 'approved'
  | 'held'
  | 'sketch-board'
  | 'preview'
  | 'paused'
  | 'failed'
  | 'interrupted'
  | 'cancelled'
  | 'done';

export type ViewTone = 'waiting' | 'running' | 'paused' | 'failed' | 'stopped';

export type BadgeTone = 'live' | 'ready' | 'warn' | 'bad' | 'muted';

export interface StatusBadge {
  text: string;
  tone: BadgeTone;
}

const SETTLED = new Set(['paused', 'failed', 'interrupted', 'cancelled', 'done']);

const BUSY_VIEWS = new Set<StudioView>([
  'running',
  'revising',
  'editing',
  'sketching',
  'changing',
  'assembling',
  'rendering',
]);

const RUNNING_VIEWS: Record<string, StudioView> = {
  script: 'editing',
  sketch: 'sketching',
  sketch_board: 'changing',
  preview: 'changing',
  assemble: 'assembling',
  final: 'rendering',
};

export function studioView(take: TakeFacts | null | undefined): StudioView {
  if (!take || take.status === 'draft') return 'brief';
  const stage = take.stage ?? '';
  if (take.status === 'running') {
    if (take.revising) return 'revising';
    return RUNNING_VIEWS[stage] ?? 'running';
  }
  if (take.status === 'awaiting') return awaitingView(take, stage);
  if (SETTLED.has(take.status)) return take.status as StudioView;
  return 'brief';
}

function awaitingView(take: TakeFacts, stage: string): StudioView {
  switch (stage) {
    case 'sketch':
      return take.tier === 'template' ? 'held' : 'approved';
    case 'sketch_board':
      return 'sketch-board';
    case 'assemble':
      return 'held';
    case 'preview':
      return 'preview';
    case 'voice':
      return 'needs-voice';
    case 'script':
      return take.voiced === true ? 'script' : 'needs-voice';
    default:
      return 'script';
  }
}

/** A stage of the take runs. */
export function isBusyView(view: StudioView): boolean {
  return BUSY_VIEWS.has(view);
}

/** The tone of a view; the approved words (and a finished take) have none of these. */
export function viewTone(view: StudioView): ViewTone | null {
  if (isBusyView(view)) return 'running';
  if (view === 'paused' || view === 'failed') return view;
  if (view === 'interrupted' || view === 'cancelled') return 'stopped';
  if (view === 'done') return null;
  return 'waiting';
}

const RUNNING_BADGES: Record<string, string> = {
  brief: 'planning',
  plan: 'planning',
  voice: 'voicing',
  script: 'revising',
  sketch: 'sketching',
  sketch_board: 'changing a frame',
  preview: 'changing a frame',
  assemble: 'assembling',
  final: 'rendering',
};

const SETTLED_BADGES: Record<string, StatusBadge> = {
  paused: { text: 'paused', tone: 'warn' },
  failed: { text: 'failed', tone: 'bad' },
  interrupted: { text: 'interrupted', tone: 'warn' },
  cancelled: { text: 'stopped', tone: 'muted' },
  done: { text: 'finished', tone: 'ready' },
};

const AT_THE_BRIEF: StatusBadge = { text: 'at the brief', tone: 'muted' };

/** The badge of a take: on the studio's head, the lesson's video key and the takes history. */
export function takeBadge(
  take: Pick<TakeFacts, 'status' | 'stage' | 'tier' | 'voiced'>,
): StatusBadge {
  const stage = take.stage ?? '';
  if (take.status === 'running') return { text: RUNNING_BADGES[stage] ?? 'running', tone: 'live' };
  if (take.status === 'awaiting') return awaitingBadge(take, stage);
  return SETTLED_BADGES[take.status] ?? AT_THE_BRIEF;
}

function awaitingBadge(take: Pick<TakeFacts, 'tier' | 'voiced'>, stage: string): StatusBadge {
  switch (stage) {
    case 'voice':
      return { text: 'needs a voice', tone: 'warn' };
    case 'sketch':
      return take.tier === 'template'
        ? { text: 'resume to sketch', tone: 'warn' }
        : { text: 'words approved', tone: 'ready' };
    case 'sketch_board':
      return { text: 'sketch ready', tone: 'ready' };
    case 'assemble':
      return { text: 'resume to assemble', tone: 'warn' };
    case 'preview':
      return { text: 'preview ready', tone: 'ready' };
    case 'script':
      return take.voiced === false
        ? { text: 'needs voicing', tone: 'warn' }
        : { text: 'script ready', tone: 'ready' };
    default:
      return AT_THE_BRIEF;
  }
}

const CONTROL_TONES = {
  live: 'live',
  ready: 'ok',
  warn: 'warn',
  bad: 'bad',
  muted: 'muted',
} as const;

/** The tone a badge of the shared controls draws a status badge in. */
export function badgeTone(tone: BadgeTone): (typeof CONTROL_TONES)[BadgeTone] {
  return CONTROL_TONES[tone];
}

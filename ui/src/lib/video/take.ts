/**
 * What the studio's rules read of a take. Replies carry more; these are the fields that decide
 * what the learner sees. Missing figures arrive as null.
 */
export interface TakeFacts {
  status: string;
  stage: string | null;
  tier: string;
  runner: string;
  take_no: number;
  voiced?: boolean | null;
  revising?: boolean | null;
  resumable?: boolean | null;
  stop_kind?: string | null;
  stop_detail?: string | null;
  overage_opt_in?: boolean | null;
  cap_usd?: number | null;
  video_spent_usd?: number | null;
  cap_tokens?: number | null;
  video_spent_tokens?: number | null;
  cap_used_percent?: number | null;
  approval?: object | null;
}

/** The runner's last report of its plan's limits, as the brief gives it. */
export interface PlanUse {
  status: string | null;
  window: string | null;
  used_percent: number | null;
  /** Already formatted for display. */
  as_of: string;
  resets_at: string | null;
  using_overage: boolean;
}

export const CODEX = 'codex-cli';

/** Stages that run on this machine, at no cost. */
const LOCAL_STAGES = new Set(['sketch', 'sketch_board', 'assemble', 'preview', 'final']);

export function isLocalStage(stage: string | null | undefined): boolean {
  return LOCAL_STAGES.has(stage ?? '');
}

export function runnerName(runner: string): string {
  if (runner === 'claude-cli') return 'Claude Code';
  if (runner === CODEX) return 'Codex';
  return runner;
}

/** The take as the live view reads it: while it runs, at the stage its newest report names. */
export function withLiveStage<T extends TakeFacts>(
  take: T,
  report: { stage: string } | null | undefined,
): T {
  if (!report || take.status !== 'running' || report.stage === take.stage) return take;
  return { ...take, stage: report.stage };
}

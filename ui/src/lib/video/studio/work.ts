import type { VideoJob } from '$lib/api/generated';
import { formatCount, formatSeconds, formatTokens, formatUsd } from '$lib/format';
import type { StudioView } from '../status';
import { CODEX } from '../take';
import { words } from '../words';

export type WorkKind =
  'sketching' | 'changing' | 'assembling' | 'rendering-draft' | 'rendering-final';

export interface WorkReport {
  stage: string;
  message: string | null;
  done: number | null;
  total: number | null;
}

/** What the draft gate says of a draft shorter than its length record's shortest, if it is. */
export function draftShortNotice(take: VideoJob): string | null {
  const seconds = take.assembly?.assembly.draft.seconds;
  const shortest = take.length?.seconds_min;
  if (seconds === undefined || shortest === undefined || seconds >= shortest) return null;
  return words.draftShort(formatSeconds(seconds), shortest);
}

export interface Capture {
  frame: number;
  frames: number;
}

const CAPTURE = /:?\s*frame (\d+) of (\d+)\.?$/;

/** The frames a render has captured, from the end of its message. */
export function captureCount(message: string | null | undefined): Capture | null {
  const found = message?.match(CAPTURE);
  if (!found) return null;
  const frame = Number(found[1]);
  const frames = Number(found[2]);
  return frames > 0 && frame <= frames ? { frame, frames } : null;
}

export interface WorkStep {
  label: string;
  state: 'done' | 'current' | 'ahead';
}

export interface WorkCard {
  kind: WorkKind;
  heading: string;
  text: string;
  progress: { done: number; total: number; label: string } | null;
  fraction: number | null;
  steps: WorkStep[];
}

const HEADINGS: Record<WorkKind, string> = {
  sketching: words.workSketching,
  changing: words.workChanging,
  assembling: words.workAssembling,
  'rendering-draft': words.workDraft,
  'rendering-final': words.workFinal,
};

const ASSEMBLY_STEPS = [
  words.stepMix,
  words.stepCheckVoice,
  words.stepCheckFrames,
  words.stepRenderDraft,
];
const FINAL_STEPS = [words.stepRenderFinal, words.stepPoster, words.stepFile];

/** The card of a step running on this machine; the report counts only when it is of this stage. */
export function workCard(view: StudioView, report: WorkReport | null): WorkCard | null {
  const rendersFrames = view === 'assembling' || view === 'rendering';
  const capture = rendersFrames ? captureCount(report?.message) : null;
  let kind: WorkKind;
  if (view === 'sketching') kind = 'sketching';
  else if (view === 'changing') kind = 'changing';
  else if (view === 'assembling') {
    const lastStep =
      report?.done != null && report.total != null && report.done === report.total - 1;
    kind = capture || lastStep ? 'rendering-draft' : 'assembling';
  } else if (view === 'rendering') kind = 'rendering-final';
  else return null;

  let progress: WorkCard['progress'] = null;
  let fraction: number | null = null;
  if (report?.done != null && report.total != null && report.total > 0) {
    const total = report.total;
    const done = Math.min(report.done, total);
    const label =
      kind === 'sketching'
        ? words.workFrames(done, total)
        : capture
          ? words.workCaptured(formatCount(capture.frame), formatCount(capture.frames))
          : words.workStep(Math.min(done + 1, total), total);
    progress = { done, total, label };
    const share = capture ? capture.frame / capture.frames : 0;
    fraction = Math.min(Math.max((done + share) / total, 0), 1);
  }
  const text = !report
    ? words.workWaitingReport
    : capture
      ? (report.message ?? '').replace(CAPTURE, '.')
      : report.message || words.workWaitingReport;
  const names =
    kind === 'rendering-final'
      ? FINAL_STEPS
      : kind === 'assembling' || kind === 'rendering-draft'
        ? ASSEMBLY_STEPS
        : [];
  const current = report?.done ?? 0;
  const steps = names.map((label, index): WorkStep => ({
    label,
    state: index < current ? 'done' : index === current ? 'current' : 'ahead',
  }));
  return { kind, heading: HEADINGS[kind], text, progress, fraction, steps };
}

export function stopNote(kind: WorkKind): string {
  if (kind === 'rendering-final') return words.workStopFinal;
  if (kind === 'changing') return words.workStopChange;
  return words.workStopNote;
}

/** A file's size as "12.3 MB". */
export function formatMegabytes(bytes: number | null | undefined): string {
  return bytes == null ? 'unknown' : `${(bytes / 1048576).toFixed(1)} MB`;
}

export function formatLoudness(lufs: number | null | undefined): string {
  return lufs == null ? 'unknown' : `${lufs.toFixed(1)} LUFS`;
}

/** What every take of the video cost: tokens for Codex, else dollars. */
export function videoSpend(
  take: { runner: string; video_spent_usd?: number | null; video_spent_tokens?: number | null },
  takes: number,
): string {
  const spend =
    take.runner === CODEX
      ? `${formatTokens(take.video_spent_tokens ?? 0)} tokens`
      : formatUsd(take.video_spent_usd ?? 0);
  return takes > 1 ? words.overTakes(spend, takes) : spend;
}

/** The saved copy's path as shown: a home folder written "~", split at its last separator. */
export function shownPath(path: string): { folder: string; name: string } {
  const shown = path.replace(/^(\/Users\/[^/]+|\/home\/[^/]+|[A-Za-z]:\\Users\\[^\\]+)/, '~');
  const cut = Math.max(shown.lastIndexOf('/'), shown.lastIndexOf('\\'));
  return cut < 0
    ? { folder: '', name: shown }
    : { folder: shown.slice(0, cut), name: shown.slice(cut + 1) };
}

/** The words of the button that shows the saved copy, by the platform the web view runs on. */
export function revealWords(userAgent: string): string {
  if (/Mac|iPhone|iPad/.test(userAgent)) return words.revealFinder;
  if (/Windows/.test(userAgent)) return words.revealExplorer;
  return words.revealFolder;
}

/** How wide the player's column is: a 16:9 picture in the height left, within the room beside. */
export function playerWidth(
  windowWidth: number,
  windowHeight: number,
  above: number,
  side: number,
): number {
  const fits = ((windowHeight - above - 42) * 16) / 9;
  return Math.min(Math.max(fits, 512), windowWidth - side);
}

// What each tool's tile says: its version, its state before, during and after an install, its facts.
import type { Component } from '$lib/api/generated';
import { pieceOf, type LoggedStep, type Outcome, type StepLog } from './install-log';
import { toFetch } from './report';
import { formatSize, progressText, shortPath } from './sizes';

export type TileTone = 'ok' | 'warn' | 'bad' | 'live' | 'muted';

export interface TileState {
  text: string;
  tone: TileTone;
  /** A running step's bytes: the fraction (null while unknown) and its words. */
  progress?: { fraction: number | null; text: string };
}

export interface InstallView {
  installing: boolean;
  log: StepLog;
  /** The components the running install took on. */
  taken: readonly Component[];
  outcome: Outcome | null;
}

export function versionText(component: Component, nodeVersion: string): string {
  const { version, required } = component;
  if (component.found) {
    if (!version) return '';
    if (version === required) return `${version}, as pinned`;
    return /^\d/.test(required) ? `${version}, meets ${required}` : version;
  }
  if (component.id === 'node' && component.action === 'download') {
    return `needs ${required}; the desk fetches ${nodeVersion}`;
  }
  return toFetch(component) ? `pinned at ${required}` : `needs ${required}`;
}

function restingState(component: Component): TileState {
  if (component.found) {
    return component.source === 'desk'
      ? { text: 'installed', tone: 'ok' }
      : { text: 'found here', tone: 'ok' };
  }
  if (component.action === 'download') return { text: 'to download', tone: 'warn' };
  if (component.action === 'install') return { text: 'to install', tone: 'warn' };
  return component.guide
    ? { text: 'install it yourself', tone: 'warn' }
    : { text: 'not available here', tone: 'bad' };
}

const VERBS: Record<string, string> = {
  Downloading: 'downloading',
  Unpacking: 'unpacking',
  Installing: 'installing',
};

function runningState(step: LoggedStep): TileState {
  const verb = VERBS[step.name.split(' ')[0] ?? ''] ?? 'checking';
  const known = step.done !== null;
  return {
    text: verb,
    tone: 'live',
    progress: {
      fraction: step.total ? Math.min(1, (step.done ?? 0) / step.total) : null,
      text: known ? progressText(step.done ?? 0, step.total) : '',
    },
  };
}

export function stateOf(component: Component, view: InstallView): TileState {
  const resting = restingState(component);
  const steps = view.log.steps.filter((step) => step.piece === component.id);
  if (!view.installing) {
    const { outcome } = view;
    const failed = outcome?.kind === 'failed' && pieceOf(outcome.step) === component.id;
    return failed && !component.found ? { text: 'failed', tone: 'bad' } : resting;
  }
  const newest = steps.at(-1);
  if (!newest) {
    const taken = view.taken.some(({ id }) => id === component.id);
    if (!taken) return resting;
    const first = view.log.steps.length === 0 && view.taken[0]?.id === component.id;
    return first ? { text: 'working', tone: 'live' } : { text: 'waiting', tone: 'muted' };
  }
  if (newest.state === 'running') return runningState(newest);
  if (newest.state === 'failed') {
    return component.action === 'system' ? resting : { text: 'failed', tone: 'bad' };
  }
  return steps.some((step) => step.began) ? { text: 'installed', tone: 'ok' } : resting;
}

export interface TileFacts {
  where: { text: string; title?: string };
  download: string;
  onDisk: string | null;
}

export function factsOf(component: Component): TileFacts {
  const fetched = toFetch(component);
  const where = component.found
    ? component.path
      ? { text: shortPath(component.path), title: component.path }
      : { text: 'on this machine' }
    : { text: fetched ? 'not here yet' : 'not on this machine' };
  const download = component.found
    ? 'none'
    : fetched
      ? `about ${formatSize(component.download_bytes)}`
      : 'not by the desk';
  const onDisk = component.found
    ? 'already here'
    : component.disk_bytes > 0
      ? `about ${formatSize(component.disk_bytes)}`
      : null;
  return { where, download, onDisk };
}

/** The command of FFmpeg's guide, without the note in brackets that may follow it. */
export function guideCommand(guide: string): string {
  return guide.replace(/\s*[([][^()[\]]*[)\]]\s*$/, '').trim();
}

export type Platform = 'macos' | 'windows' | 'linux';

export function platformOf(platform: string, userAgent: string): Platform {
  const said = `${platform} ${userAgent}`;
  if (/Mac|iPhone|iPad/.test(said)) return 'macos';
  return said.includes('Win') ? 'windows' : 'linux';
}

const HOMEBREW = 'https://brew.sh';

export const PLATFORM_HINTS: Record<Platform, string> = {
  macos: `This needs Homebrew, from ${HOMEBREW}. With MacPorts instead, run sudo port install ffmpeg. Then press refresh.`,
  windows:
    'winget comes with Windows 10 and 11. When it finishes, press refresh: the desk finds FFmpeg without a restart.',
  linux:
    "Or your distribution's own package: sudo dnf install ffmpeg on Fedora with RPM Fusion, sudo pacman -S ffmpeg on Arch. Then press refresh.",
};

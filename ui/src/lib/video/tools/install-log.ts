// The live record of a tools install, built from its progress reports, and what its end means.
import type { Events } from '$lib/api';
import type { Component, Step } from '$lib/api/generated';

export type Progress = Events['video-tools:progress'];
export type Piece = 'node' | 'hyperframes' | 'chrome' | 'ffmpeg';

export interface LoggedStep {
  name: string;
  piece: Piece | null;
  state: 'running' | 'done' | 'failed';
  output: string;
  done: number | null;
  total: number | null;
  /** The step did work of its own, rather than find the piece in place. */
  began: boolean;
}

export interface StepLog {
  steps: LoggedStep[];
  /** The last line a tool printed. */
  line: string;
}

export const EMPTY_LOG: StepLog = { steps: [], line: '' };

export type Outcome =
  | { kind: 'ready' }
  | { kind: 'needs-ffmpeg' }
  | { kind: 'cancelled'; text: string }
  | { kind: 'failed'; step: string; output: string; advice: string };

const LONGEST_LINE = 240;

export function pieceOf(name: string): Piece | null {
  if (name.includes('HyperFrames')) return 'hyperframes';
  if (/\bNode\b/.test(name)) return 'node';
  if (name.includes('Chrome')) return 'chrome';
  if (name.includes('FFmpeg')) return 'ffmpeg';
  return null;
}

/** A printed line made fit for one row: dashes tamed, trailing full stops dropped. */
export function cleanLine(line: string): string {
  const clean = line
    .replace(/\s+[–—]\s+/g, ', ')
    .replace(/[–—]/g, '-')
    .trim()
    .replace(/\.+$/, '')
    .trim();
  const characters = [...clean];
  return characters.length > LONGEST_LINE ? `${characters.slice(0, 239).join('')}…` : clean;
}

function newestRunning(steps: readonly LoggedStep[], name: string): number {
  return steps.findLastIndex((step) => step.name === name && step.state === 'running');
}

function replaced(steps: LoggedStep[], index: number, change: Partial<LoggedStep>): LoggedStep[] {
  return steps.map((step, at) => (at === index ? { ...step, ...change } : step));
}

const startsWork = (name: string) => /^(Downloading|Unpacking|Installing)/.test(name);

export function logged(log: StepLog, event: Progress): StepLog {
  const { steps } = log;
  const step = (name: string, change: Partial<LoggedStep>): LoggedStep => ({
    name,
    piece: pieceOf(name),
    state: 'running',
    output: '',
    done: null,
    total: null,
    began: true,
    ...change,
  });
  switch (event.kind) {
    case 'begin':
      return { steps: [...steps, step(event.step, {})], line: '' };
    case 'line': {
      const line = cleanLine(event.line);
      return line ? { ...log, line } : log;
    }
    case 'download': {
      const counts = { done: event.done, total: event.total };
      const index = newestRunning(steps, event.step);
      return {
        ...log,
        steps: index < 0 ? [...steps, step(event.step, counts)] : replaced(steps, index, counts),
      };
    }
    case 'end': {
      const { step: name, ok, output } = event.step;
      const ended = { state: ok ? 'done' : 'failed', output } as const;
      const index = newestRunning(steps, name);
      return {
        ...log,
        steps:
          index < 0
            ? [...steps, step(name, { ...ended, began: startsWork(name) })]
            : replaced(steps, index, ended),
      };
    }
  }
}

export function outcomeOf(steps: readonly Step[], dir: string): Outcome | null {
  if (steps.length === 0) return null;
  const stopped = steps.find(({ step }) => step === 'Install stopped');
  if (stopped) {
    return {
      kind: 'cancelled',
      text:
        stopped.output ||
        'Cancelled. What finished before the cancel is kept; install again to finish the rest.',
    };
  }
  const failed = steps.find(({ ok }) => !ok);
  if (!failed) return { kind: 'ready' };
  if (failed.step === 'FFmpeg') return { kind: 'needs-ffmpeg' };
  return {
    kind: 'failed',
    step: failed.step,
    output: failed.output,
    advice: adviceFor(failed, dir),
  };
}

const adviceList = (dir: string): [RegExp, string][] => [
  [
    /enospc|no space left/,
    'The disk filled up. Free some space, then install again; what finished is kept.',
  ],
  [
    /eacces|eperm|permission denied|operation not permitted|read-only file system/,
    `The desk couldn't write in its folder, ${dir}. Check that folder can be written to, then install again.`,
  ],
  [
    /checksum/,
    'The file was deleted because it did not match. Install again; if it fails the same way, something on this network may be changing downloads.',
  ],
  [
    /enotfound|eai_again|getaddrinfo|dns error|error sending request|econnreset|econnrefused|etimedout|timed out|sent nothing for|socket hang up|network|could not connect|couldn't connect|couldn't resolve|timeout was reached|failure when receiving/,
    "The download didn't get through. Check the internet connection, then install again; what finished is kept.",
  ],
  [
    /wrote nothing for too long|past its time limit/,
    'It stalled, which is most often a slow or dropped connection. Check the connection, then install again; what finished is kept.',
  ],
  [
    /package-lock|missing its pinned/,
    'This copy of the desk is missing a file it ships with. Reinstall Vellacord Reva, then try again.',
  ],
];

/** The desk's own words where a download went by a setting of the learner's: they name it. */
const namedSetting =
  /(?:The headless Chrome download stalled|The download (?:went through|'s address|trusts))[^]*$/;

export function adviceFor({ step, output }: Step, dir: string): string {
  if (step === 'Checking free space') {
    return 'The disk is too full to start. Free some space, then press refresh and install again; nothing was downloaded.';
  }
  const named = namedSetting.exec(output);
  if (named) return named[0];
  const said = output.toLowerCase();
  const [, advice] = adviceList(dir).find(([pattern]) => pattern.test(said)) ?? [];
  return (
    advice ??
    'Install again to retry; what finished is kept. The Logs page has every line the tools printed.'
  );
}

/** How far the install is, 0 to 1, by the download bytes of the components it took on. */
export function overallFraction(taken: readonly Component[], log: StepLog): number {
  const total = taken.reduce((sum, each) => sum + each.download_bytes, 0);
  if (total === 0) return 0;
  const fetched = taken.reduce((sum, each) => {
    const fractions = log.steps
      .filter((step) => step.piece === each.id)
      .map((step) => {
        if (step.state === 'done') return 1;
        if (step.state === 'running' && step.total)
          return Math.min(1, (step.done ?? 0) / step.total);
        return 0;
      });
    return sum + each.download_bytes * Math.max(0, ...fractions);
  }, 0);
  return fetched / total;
}

export function runningStep(log: StepLog): LoggedStep | undefined {
  return log.steps.findLast((step) => step.state === 'running');
}

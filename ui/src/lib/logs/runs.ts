import type { RunSummary } from '$lib/api/generated';
import { dateFormat, twoDigits } from '$lib/format';

export type Tone = 'bad' | 'ok' | 'warn' | 'plain';

const ACTIVITY_WORDS = new Map([
  ['lesson', 'preparing a lesson'],
  ['draft', 'drafting the curriculum'],
  ['review', 'reading the draft back'],
  ['sources', 'fetching the sources'],
  ['bank', 'writing the question bank'],
  ['fix', 'changing the draft'],
  ['searxng', 'installing SearXNG'],
  ['video-tools', 'installing the video tools'],
]);

/** The first that matches decides. */
const LINE_TONES: [Tone, RegExp][] = [
  ['bad', /failed|error|did not pass|refused/i],
  ['ok', /finished|ready|published|passed/i],
  ['warn', /correct|audit|retry/i],
];

export function lineTone(line: string): Tone {
  return LINE_TONES.find(([, words]) => words.test(line))?.[0] ?? 'plain';
}

export function outcomeTone({ outcome }: RunSummary): Tone {
  if (outcome === 'ready' || outcome === 'done') return 'ok';
  if (outcome === 'failed') return 'bad';
  return outcome === 'running' ? 'warn' : 'plain';
}

export function isRunning(run: Pick<RunSummary, 'outcome'>): boolean {
  return run.outcome === 'running';
}

export function activityWords({ activity }: RunSummary): string {
  return ACTIVITY_WORDS.get(activity) ?? activity;
}

/** The clock is read only for a run that is running, so a list of finished ones stands still. */
export function duration(
  run: Pick<RunSummary, 'outcome' | 'started_at' | 'last_at'>,
  clock: { now: number },
): string {
  const end = isRunning(run) ? clock.now : Date.parse(run.last_at);
  const seconds = Math.max(0, Math.floor((end - Date.parse(run.started_at)) / 1000)) || 0;
  const minutes = Math.floor(seconds / 60);
  if (minutes === 0) return `${seconds}s`;
  const rest = `${twoDigits(seconds % 60)}s`;
  if (minutes < 60) return `${minutes}m ${rest}`;
  return `${Math.floor(minutes / 60)}h ${twoDigits(minutes % 60)}m ${rest}`;
}

/** In the learner's locale. */
export function logTime(at: string | number): string {
  const date = new Date(at);
  if (Number.isNaN(date.getTime())) return String(at);
  return dateFormat({ hour: '2-digit', minute: '2-digit', second: '2-digit' }).format(date);
}

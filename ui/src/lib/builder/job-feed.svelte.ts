import { call, subscribe } from '$lib/api';
import type { LogLine } from '$lib/api/generated';
import { formatTimeWithSeconds } from '$lib/format';

export const FEED_LINES = 6;

/** A line is stored just after it is sent, so the run is read a moment after the last one. */
const REREAD_MS = 250;
/** Stored times keep whole seconds. */
const CLOCK_SLACK_MS = 1000;

/** The run that a builder job's lines go to: its activity and the class. */
export function jobRunId(activity: string, classId: string): string {
  return `${activity}:${classId}`;
}

/** The newest lines of a run said since `started`, each after its local time and two blanks. */
export function feedLines(lines: readonly LogLine[], started: number | null): string[] {
  const since = started === null ? -Infinity : started - CLOCK_SLACK_MS;
  return lines
    .filter((line) => Date.parse(line.at) >= since)
    .slice(-FEED_LINES)
    .map((line) => `${formatTimeWithSeconds(line.at)}  ${line.line}`);
}

/** Follows the lines of one builder job's run while it is open. */
export class JobFeed {
  lines = $state.raw<string[]>([]);
  #timer?: ReturnType<typeof setTimeout>;
  #reading = 0;

  /** Reads the run now and after each new line of the log, until the returned function is called. */
  open(runId: string, started: number | null): () => void {
    const read = () => {
      this.#timer = undefined;
      const reading = ++this.#reading;
      call('get_execution_log', { runId })
        .then((lines) => {
          if (reading === this.#reading) this.lines = feedLines(lines, started);
        })
        .catch(() => {});
    };
    read();
    const unsubscribe = subscribe('gen:log', () => {
      this.#timer ??= setTimeout(read, REREAD_MS);
    });
    return () => {
      unsubscribe();
      clearTimeout(this.#timer);
      this.#timer = undefined;
      ++this.#reading;
    };
  }
}

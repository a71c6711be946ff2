import { call, subscribe } from '$lib/api';
import type { LogLine, RunSummary } from '$lib/api/generated';
import { Reading } from '$lib/state';
import { isRunning } from './runs';

export const LIVE_LINES = 400;

const RUNS_RELOAD_MS = 3000;

/** The runs of the execution log and the lines of one of them, kept up with what is logged. */
export class LogReader {
  /** Null for the live tail. */
  runId = $state<string | null>(null);
  follow = $state(true);
  readonly #runs = new Reading<RunSummary[]>();
  readonly #lines = new Reading<LogLine[]>();
  #runsTimer?: ReturnType<typeof setTimeout>;
  #runsLoadedAt = -Infinity;

  readonly runs = $derived(this.#runs.value ?? []);
  readonly running = $derived(this.runs.filter(isRunning));
  readonly selected = $derived(this.runs.find((run) => run.run_id === this.runId));
  /** The run under way whose lines are shown. */
  readonly working = $derived(
    this.running.find((run) => this.runId === null || run.run_id === this.runId),
  );
  readonly lines = $derived(this.#lines.value ?? []);
  readonly runsKnown = $derived(this.#runs.value !== undefined);
  readonly loading = $derived(this.#lines.loading);
  readonly error = $derived(this.#lines.error || this.#runs.error);

  /** Reads the log, and follows it until the returned function is called. */
  open(): () => void {
    this.reload();
    const subscriptions = [
      subscribe('gen:log', () => {
        this.#loadRunsSoon();
        if (this.runId === null || this.working) this.#loadLines();
      }),
      subscribe('preparation:state', () => this.reload()),
      subscribe('classroom:state', () => {
        this.#loadRuns();
        if (this.runId === null) this.#loadLines();
      }),
    ];
    return () => {
      clearTimeout(this.#runsTimer);
      for (const end of subscriptions) end();
    };
  }

  select(runId: string | null): void {
    this.runId = runId;
    this.follow = runId === null;
    // What was shown belongs to another run, and would stand under this one's name.
    this.#lines.value = undefined;
    this.#loadLines();
  }

  reload(): void {
    this.#loadRuns();
    this.#loadLines();
  }

  /** Put off and not dropped, or a run whose last line came quickly would seem to run for ever. */
  #loadRunsSoon(): void {
    const wait = this.#runsLoadedAt + RUNS_RELOAD_MS - performance.now();
    this.#runsTimer ??= setTimeout(() => this.#loadRuns(), Math.max(0, wait));
  }

  #loadRuns(): void {
    clearTimeout(this.#runsTimer);
    this.#runsTimer = undefined;
    this.#runsLoadedAt = performance.now();
    void this.#runs.load(() => call('list_execution_runs'));
  }

  #loadLines(): void {
    const { runId } = this;
    void this.#lines.load(() =>
      runId === null
        ? call('get_recent_execution_log', { limit: LIVE_LINES })
        : call('get_execution_log', { runId }),
    );
  }
}

import { call, errorText, type Events } from '$lib/api';
import type { Component, VideoTools } from '$lib/api/generated';
import { askConfirm } from '$lib/dialog';
import {
  EMPTY_LOG,
  logged,
  outcomeOf,
  pieceOf,
  type Outcome,
  type Progress,
  type StepLog,
} from './install-log';
import {
  badgeOf,
  installQuestion,
  removable,
  removeQuestion,
  roomWarning,
  toFetch,
} from './report';

/** The video tools panel: the last report, the install it runs or joined, and what came of it. */
export class ToolsPanel {
  report = $state.raw<VideoTools | null>(null);
  loading = $state(false);
  busy = $state<'install' | 'remove' | null>(null);
  cancelling = $state(false);
  error = $state('');
  log = $state.raw<StepLog>(EMPTY_LOG);
  /** The components to fetch, as they stood when the install began. */
  taken = $state.raw<Component[]>([]);
  outcome = $state.raw<Outcome | null>(null);

  #newest = 0;
  /** The install has ended: the next progress report belongs to a new one. */
  #ended = false;

  readonly installing = $derived(this.busy === 'install' || (this.report?.installing ?? false));
  readonly badge = $derived(badgeOf(this.report, this.installing));
  readonly room = $derived(this.report && roomWarning(this.report, this.installing));

  async load(): Promise<void> {
    const request = ++this.#newest;
    this.loading = true;
    try {
      const report = await call('get_video_tools');
      if (request === this.#newest) this.#take(report);
    } catch (failure) {
      if (request === this.#newest) this.error = errorText(failure);
    } finally {
      if (request === this.#newest) this.loading = false;
    }
  }

  async refresh(): Promise<void> {
    if (!this.installing) this.outcome = null;
    await this.load();
  }

  async install(): Promise<void> {
    const { report } = this;
    if (!report || this.busy || this.installing) return;
    const { title, message } = installQuestion(report);
    if (!(await askConfirm(title, message, { confirm: 'Download and install' }))) return;
    if (this.busy) return;
    this.busy = 'install';
    this.error = '';
    this.outcome = null;
    this.log = EMPTY_LOG;
    this.#ended = false;
    this.taken = report.components.filter(toFetch);
    try {
      this.outcome = outcomeOf(await call('install_video_tools'), report.dir);
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = null;
      this.cancelling = false;
      await this.load();
    }
  }

  async cancel(): Promise<void> {
    if (this.cancelling) return;
    this.cancelling = true;
    try {
      if (!(await call('cancel_video_tools_install'))) this.cancelling = false;
    } catch (failure) {
      this.error = errorText(failure);
      this.cancelling = false;
    }
  }

  async remove(): Promise<void> {
    const { report } = this;
    if (!report || this.busy || this.installing || !removable(report)) return;
    const { title, message } = removeQuestion(report);
    if (!(await askConfirm(title, message, { confirm: 'Remove', danger: true }))) return;
    if (this.busy) return;
    this.busy = 'remove';
    this.error = '';
    this.outcome = null;
    try {
      await call('remove_video_tools');
    } catch (failure) {
      this.error = errorText(failure);
    }
    await this.load();
    this.busy = null;
  }

  progressed(event: Progress): void {
    if (this.#ended) {
      this.log = EMPTY_LOG;
      this.#ended = false;
    }
    this.log = logged(this.log, event);
    if (event.kind === 'end' && event.step.ok && pieceOf(event.step.step)) void this.load();
  }

  ended(steps: Events['video-tools:steps']): void {
    this.outcome = outcomeOf(steps, this.report?.dir ?? '');
    this.cancelling = false;
    this.#ended = true;
    if (this.busy !== 'install') void this.load();
  }

  #take(report: VideoTools): void {
    const joining = report.installing && !this.installing;
    if (joining) {
      this.taken = report.components.filter(toFetch);
      this.outcome = null;
    } else if (!report.installing && this.busy !== 'install') {
      this.outcome = keptOutcome(this.outcome, report);
    }
    this.report = report;
  }
}

/** A reload keeps what the last install came to, unless the tools have caught up with it since. */
function keptOutcome(outcome: Outcome | null, report: VideoTools): Outcome | null {
  if (!outcome || outcome.kind === 'ready') return outcome;
  if (report.ready) return null;
  const ffmpeg = report.components.find(({ id }) => id === 'ffmpeg');
  return outcome.kind === 'needs-ffmpeg' && ffmpeg?.found ? null : outcome;
}

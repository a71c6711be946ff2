import { call, errorText, subscribe } from '$lib/api';
import type {
  AudioStatus,
  Brief,
  Choices,
  ConsentSheet,
  Confirmed,
  LineEdit,
  Mark,
  ProgressEvent,
  ResumeRequest,
  Template,
  VideoJob,
  VideoSummary,
} from '$lib/api/generated';
import { formatTime24 } from '$lib/format';
import { stateCard } from '../card';
import { passOf, type Pass } from '../passes';
import { studioView, takeBadge } from '../status';
import { runnerName, withLiveStage } from '../take';
import { currentTake } from '../lesson';
import { words } from '../words';
import { capFraction, liveReadings } from './costs';
import type { FrameChange, WordChange } from './frames';
import { captureCount } from './work';

/** The one action in flight, with the line, cut or marks it concerns. */
export type BusyKey =
  | {
      action:
        | 'start'
        | 'consent'
        | 'resume'
        | 'approve'
        | 'revise'
        | 'new-take'
        | 'approve-sketch'
        | 'render-final'
        | 'discard';
    }
  | { action: 'edit'; line: string }
  | { action: 'cut'; lines: string[] }
  /** The marked line concerned, or null for all marks. */
  | { action: 'marks'; line: string | null };

export interface FeedEntry {
  /** Counts up, so that a message repeated within a minute is an entry of its own. */
  id: number;
  at: string;
  message: string;
}

export interface FrameRefusal {
  text: string;
  stopped: boolean;
}

export type NoticeMode = 'ask' | 'read';

const CHOICES_DELAY_MS = 180;
const KEPT_REPORTS = 5;
const FEED_LENGTH = 5;

const FRAME_STAGES = new Set(['sketch_board', 'preview']);

function without<T>(record: Record<string, T>, key: string): Record<string, T> {
  return Object.fromEntries(Object.entries(record).filter(([each]) => each !== key));
}

function firstChoices(): Choices {
  return { tier: 'template', focus_section: null, voice: null, bans: [], opening: null };
}

/**
 * One lesson's video as the studio holds it: the take last read, the brief, the live reports of
 * a running stage, and the one action in flight. Everything it shows comes from a load; events
 * only ask for one.
 */
export class StudioSession {
  take = $state.raw<VideoJob | null>(null);
  takes = $state.raw<VideoSummary[]>([]);
  loaded = $state(false);

  brief = $state.raw<Brief | null>(null);
  briefError = $state('');
  choices = $state.raw<Choices>(firstChoices());
  /** The choices a page made anew would show: the first ones, or those of the take. */
  #shownFirst = $state(JSON.stringify(firstChoices()));
  audio = $state.raw<AudioStatus | null>(null);

  report = $state.raw<ProgressEvent | null>(null);
  feed = $state.raw<FeedEntry[]>([]);
  #fed = 0;
  pass = $state<Pass | null>(null);
  planPercent = $state.raw<{ percent: number; at: string } | null>(null);

  busy = $state.raw<BusyKey | null>(null);
  banner = $state('');
  stopping = $state(false);

  sheet = $state<'none' | 'new-take' | 'discard'>('none');
  notice = $state.raw<{ mode: NoticeMode; sheet: ConsentSheet; error: string } | null>(null);

  frameChange = $state.raw<FrameChange | null>(null);
  frameRefusals = $state.raw<Record<string, FrameRefusal>>({});
  unsavedWords = $state.raw<Record<string, Record<string, string>>>({});
  frameSheet = $state.raw<{ frameId: string; mode: 'template' | 'words' } | null>(null);

  /** What the polite live region says. */
  announcement = $state('');

  #loads = 0;
  #briefReads = 0;
  #closed = false;
  #early: ProgressEvent[] = [];
  #quarter: number | null = null;
  #announced: { id: string; status: string; stage: string } | null = null;
  #noticeAsked = false;
  #sentChoices = '';
  #choicesTimer?: ReturnType<typeof setTimeout>;
  #frameStop = false;
  #ends: (() => void)[] = [];

  constructor(
    readonly sessionId: string,
    private readonly locked: () => boolean,
  ) {}

  /** Subscribes to the video events and reads the session; `close` ends both. */
  open(): void {
    this.#ends = [
      subscribe('video:changed', (changed) => {
        if (changed.session_id === this.sessionId) void this.load();
      }),
      subscribe('video:progress', (report) => this.#onProgress(report)),
    ];
    void call('get_audio_status')
      .then((audio) => !this.#closed && (this.audio = audio))
      .catch(() => {});
    void this.load();
  }

  close(): void {
    this.#closed = true;
    clearTimeout(this.#choicesTimer);
    for (const end of this.#ends) end();
  }

  get view() {
    return studioView(this.liveTake);
  }

  /** The take at the stage its newest report names, while it runs. */
  get liveTake(): VideoJob | null {
    const take = this.take;
    if (!take) return null;
    return withLiveStage(take, this.report?.id === take.id ? this.report : null);
  }

  /** The video is made with another runner than the Video runner now: the text that says so. */
  get runnerChanged(): string | null {
    const { take, brief } = this;
    if (!take || !brief || brief.runner.id === take.runner) return null;
    return words.runnerChanged(runnerName(take.runner));
  }

  async load(): Promise<void> {
    const load = ++this.#loads;
    try {
      const takes = await call('list_lesson_videos', { sessionId: this.sessionId });
      const current = currentTake(takes);
      const take = current ? await call('get_video_job', { id: current.id }) : null;
      if (load !== this.#loads || this.#closed) return;
      this.#announce(take);
      const another = take?.id !== this.take?.id;
      this.take = take;
      this.takes = takes;
      if (another) {
        this.frameRefusals = {};
        this.frameSheet = null;
        this.unsavedWords = {};
        this.feed = [];
        this.pass = null;
        this.#quarter = null;
      }
      if (take?.brief && (another || !this.brief)) this.#choicesFrom(take);
      if (take) {
        const early = this.#early.filter((report) => report.video_id === take.video_id);
        this.#early = [];
        for (const report of early) this.#apply(report);
      }
      if (!take || take.status !== 'running') {
        this.report = null;
        this.stopping = false;
      }
    } catch (failure) {
      if (load === this.#loads && !this.#closed) this.banner = errorText(failure);
    }
    if (load !== this.#loads || this.#closed) return;
    this.loaded = true;
    await this.readBrief();
  }

  async readBrief(): Promise<void> {
    const read = ++this.#briefReads;
    const choices = this.choices;
    this.#sentChoices = JSON.stringify(choices);
    try {
      const brief = await call('get_video_brief', { sessionId: this.sessionId, choices });
      if (read !== this.#briefReads || this.#closed) return;
      this.brief = brief;
      this.briefError = '';
      const asks = brief.consent.sheet;
      if (asks && !this.take && !this.locked() && !this.#noticeAsked) {
        this.#noticeAsked = true;
        this.notice = { mode: 'ask', sheet: asks, error: '' };
      }
    } catch (failure) {
      if (read === this.#briefReads && !this.#closed) this.briefError = errorText(failure);
    }
  }

  /** The brief's choices changed: read it again once they settle. */
  choose(choices: Choices): void {
    this.choices = choices;
    if (this.take || !this.loaded) return;
    clearTimeout(this.#choicesTimer);
    this.#choicesTimer = setTimeout(() => {
      if (JSON.stringify(this.choices) !== this.#sentChoices) void this.readBrief();
    }, CHOICES_DELAY_MS);
  }

  /**
   * Whether the brief's choices differ from those a page made anew would show: before a take,
   * they live only here, and go to the desk when the video starts.
   */
  get choicesUnsaved(): boolean {
    return !this.take && JSON.stringify(this.choices) !== this.#shownFirst;
  }

  #choicesFrom({ brief }: VideoJob): void {
    if (!brief) return;
    this.choices = {
      tier: brief.tier,
      focus_section: brief.focus_section,
      voice: brief.voice,
      bans: [...brief.bans],
      opening: brief.opening.kind === 'learner' ? brief.opening.text : null,
    };
    this.#shownFirst = JSON.stringify(this.choices);
  }

  #announce(take: VideoJob | null): void {
    const now = take ? { id: take.id, status: take.status, stage: take.stage } : null;
    const before = this.#announced;
    this.#announced = now;
    if (!this.loaded || !now) return;
    if (before?.id === now.id && before.status === now.status && before.stage === now.stage) return;
    const card = stateCard(take!, {
      planUse: this.brief?.plan_use,
      voiceMissing: this.voiceMissing,
    });
    this.announcement = card?.heading ?? `${words.studio}: ${takeBadge(take!).text}`;
  }

  get voiceMissing(): boolean {
    return this.brief?.chose.voice.state === 'missing';
  }

  #onProgress(report: ProgressEvent): void {
    if (this.#closed) return;
    if (!this.take) {
      this.#early = [...this.#early, report].slice(-KEPT_REPORTS);
      return;
    }
    if (report.video_id === this.take.video_id) this.#apply(report);
  }

  #apply(report: ProgressEvent): void {
    this.report = report;
    const at = formatTime24(Date.now());
    const change = this.frameChange;
    if (change && FRAME_STAGES.has(report.stage)) {
      this.frameChange = {
        ...change,
        done: report.done,
        total: report.total,
        message: report.message ?? change.message,
      };
    }
    const message = report.message;
    if (message) {
      if (this.feed.at(-1)?.message !== message) {
        this.feed = [...this.feed, { id: ++this.#fed, at, message }].slice(-FEED_LENGTH);
      }
      this.pass = passOf(message, this.pass);
      if (this.announcement !== message && !captureCount(message)) this.announcement = message;
    }
    const percent = report.meter.plan_percent;
    if (percent != null && (this.planPercent?.percent !== percent || !this.planPercent)) {
      this.planPercent = { percent, at };
    }
    const fraction = capFraction(report.meter);
    if (fraction !== null) {
      const quarter = Math.min(Math.max(Math.floor(fraction * 4), 0), 4);
      if (this.#quarter !== null && quarter > this.#quarter) {
        const reading = liveReadings(report.stage, report.meter)[1] ?? '';
        this.announcement = words.capQuarter(quarter * 25, reading);
      }
      this.#quarter = quarter;
    }
  }

  #resetLive(): void {
    this.feed = [];
    this.pass = null;
    this.report = null;
    this.planPercent = null;
    this.#quarter = null;
  }

  /** Runs one action: a second one while it runs is ignored, a refusal goes to the banner. */
  async #act(key: BusyKey, work: () => Promise<void>): Promise<boolean> {
    if (this.busy) return false;
    this.busy = key;
    this.banner = '';
    try {
      await work();
      return true;
    } catch (failure) {
      this.banner = errorText(failure);
      return false;
    } finally {
      this.busy = null;
    }
  }

  #adopt(take: VideoJob): void {
    this.take = take;
    void this.load();
  }

  #takeId(): string {
    const id = this.take?.id;
    if (!id) throw new Error(words.nothingToResume);
    return id;
  }

  start(confirmed: Confirmed, overage: boolean): Promise<boolean> {
    return this.#act({ action: 'start' }, async () => {
      try {
        const request = {
          session_id: this.sessionId,
          choices: this.choices,
          confirmed,
          overage_opt_in: overage,
        };
        const take = await call('start_video', { request });
        this.#resetLive();
        this.#adopt(take);
      } catch (failure) {
        void this.readBrief();
        throw failure;
      }
    });
  }

  async acknowledge(version: number): Promise<void> {
    if (this.busy || !this.notice) return;
    this.busy = { action: 'consent' };
    try {
      await call('acknowledge_video_consent', { version });
      this.notice = null;
    } catch (failure) {
      if (this.notice) this.notice = { ...this.notice, error: errorText(failure) };
    } finally {
      this.busy = null;
    }
    await this.readBrief();
  }

  /** Asks for the notice as it reads now, to open it for reading. */
  async readNotice(): Promise<void> {
    if (this.locked()) return;
    try {
      const { notice } = await call('get_video_settings');
      if (!this.#closed && !this.locked()) this.notice = { mode: 'read', sheet: notice, error: '' };
    } catch (failure) {
      this.banner = errorText(failure);
    }
  }

  askNotice(): void {
    const sheet = this.brief?.consent.sheet;
    if (sheet && !this.locked()) this.notice = { mode: 'ask', sheet, error: '' };
  }

  async stop(): Promise<void> {
    if (this.stopping) return;
    this.stopping = true;
    if (this.frameChange) this.#frameStop = true;
    try {
      if (!(await call('stop_video_stage'))) this.stopping = false;
    } catch (failure) {
      this.stopping = false;
      this.banner = errorText(failure);
    }
  }

  resume(extra: Omit<ResumeRequest, 'id'> = {}): Promise<boolean> {
    return this.#act({ action: 'resume' }, async () => {
      const take = await call('resume_video', { request: { id: this.#takeId(), ...extra } });
      this.#resetLive();
      this.#adopt(take);
    });
  }

  approve(openingConfirmed: boolean): Promise<boolean> {
    return this.#act({ action: 'approve' }, async () => {
      this.#adopt(await call('approve_script', { id: this.#takeId(), openingConfirmed }));
    });
  }

  editLine(edit: LineEdit): Promise<boolean> {
    return this.#act({ action: 'edit', line: edit.line_id }, async () => {
      this.#adopt(await call('edit_script_line', { edit }));
    });
  }

  applyCut(lineIds: string[]): Promise<boolean> {
    return this.#act({ action: 'cut', lines: lineIds }, async () => {
      this.#adopt(await call('apply_script_cut', { id: this.#takeId(), lineIds }));
    });
  }

  /** Sends every mark the script carries now; `line` is the one concerned, or null for all. */
  setMarks(marks: Mark[], line: string | null): Promise<boolean> {
    return this.#act({ action: 'marks', line }, async () => {
      this.#adopt(await call('mark_script_lines', { id: this.#takeId(), marks }));
    });
  }

  revise(): Promise<boolean> {
    return this.#act({ action: 'revise' }, async () => {
      const take = await call('revise_script', { id: this.#takeId() });
      this.#resetLive();
      this.pass = 'revise';
      this.#adopt(take);
    });
  }

  newTake(reason: string, confirmed: Confirmed, overage: boolean): Promise<boolean> {
    return this.#act({ action: 'new-take' }, async () => {
      const request = { id: this.#takeId(), reason, confirmed, overage_opt_in: overage };
      const take = await call('new_video_take', { request });
      this.sheet = 'none';
      this.#resetLive();
      this.#adopt(take);
    });
  }

  approveSketch(): Promise<boolean> {
    return this.#act({ action: 'approve-sketch' }, async () => {
      const take = await call('approve_sketch', { id: this.#takeId() });
      this.#resetLive();
      this.#adopt(take);
    });
  }

  renderFinal(): Promise<boolean> {
    return this.#act({ action: 'render-final' }, async () => {
      const take = await call('render_final_video', { id: this.#takeId() });
      this.#resetLive();
      this.#adopt(take);
    });
  }

  discard(): Promise<boolean> {
    return this.#act({ action: 'discard' }, async () => {
      await call('discard_video', { id: this.#takeId() });
      this.sheet = 'none';
      this.take = null;
      this.#resetLive();
      void this.load();
    });
  }

  /** Builds one frame again, one step at a time: a template, or the words of each changed line. */
  async changeFrame(
    frameId: string,
    change: { template: Template } | { words: WordChange[] },
  ): Promise<void> {
    const id = this.take?.id;
    if (this.frameChange || !id) return;
    this.frameSheet = null;
    this.#frameStop = false;
    this.frameRefusals = without(this.frameRefusals, frameId);
    const steps = 'template' in change ? [null] : change.words;
    for (const [index, step] of steps.entries()) {
      this.frameChange = {
        frameId,
        kind: step ? 'words' : 'template',
        template: 'template' in change ? change.template : undefined,
        lineId: step?.line_id,
        step: index + 1,
        steps: steps.length,
        done: null,
        total: null,
        message: null,
      };
      try {
        let take: VideoJob;
        if (step) {
          take = await call('set_frame_words', { request: { id, ...step } });
          this.#dropUnsaved(frameId, step.line_id);
        } else if ('template' in change) {
          const request = { id, frame_id: frameId, template: change.template };
          take = await call('set_frame_template', { request });
        } else break;
        this.take = take;
        if (this.#frameStop) break;
      } catch (failure) {
        const refusal = { text: errorText(failure), stopped: this.#frameStop };
        this.frameRefusals = { ...this.frameRefusals, [frameId]: refusal };
        break;
      }
    }
    this.frameChange = null;
    this.#frameStop = false;
    void this.load();
  }

  openFrameSheet(frameId: string, mode: 'template' | 'words'): void {
    if (this.locked() || this.frameChange) return;
    this.frameSheet = { frameId, mode };
  }

  /** Keeps the words typed on a frame and not saved, for the next opening of its sheet. */
  keepUnsaved(frameId: string, typed: Record<string, string>): void {
    const others = without(this.unsavedWords, frameId);
    this.unsavedWords = Object.keys(typed).length ? { ...others, [frameId]: typed } : others;
  }

  #dropUnsaved(frameId: string, lineId: string): void {
    const kept = this.unsavedWords[frameId];
    if (!kept || !(lineId in kept)) return;
    this.keepUnsaved(frameId, without(kept, lineId));
  }

  /** The desk became locked: nothing new may open, and what was open closes. */
  lockClosed(): void {
    this.sheet = 'none';
    this.notice = null;
    this.frameSheet = null;
  }
}

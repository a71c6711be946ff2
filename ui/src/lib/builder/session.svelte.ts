import type { CourseBrief, CourseDraft, CustomCourseView, RunnerInfo } from '$lib/api/generated';
import { call, errorText } from '$lib/api';
import { Action } from '$lib/state';
import { store } from '$lib/store';

import { briefChanged, isWritten, jobKinds, openingStep, takeReply, type Step } from './builder';
import { foundLine, pendingSources } from './checks';
import { jobRunId } from './job-feed.svelte';
import { keepBrief, keepUnsaved, takeBrief, takeUnsaved, type UnsavedEdit } from './unsaved';

const SAVE_DELAY_MS = 700;
const POLL_MS = 4000;

export type Busy =
  | ''
  | 'create'
  | 'draft'
  | 'import'
  | 'review'
  | 'fix'
  | 'sources'
  | 'bank'
  | 'practice'
  | 'settle'
  | 'publish'
  | 'export'
  | 'delete';

/** One opening of the class builder: the class, the learner's working draft and the running job. */
export class BuilderSession {
  step = $state<Step>('brief');
  view = $state.raw<CustomCourseView | null>(null);
  /** Bound to the editor; a deep copy of the class's draft. */
  draft = $state<CourseDraft | null>(null);
  brief = $state<CourseBrief>(blankBrief());
  runners = $state.raw<RunnerInfo[]>([]);
  busy = $state<Busy>('');
  /** A delete on its way, which may be asked for while a tutor job runs: it ends the job. */
  deleting = $state(false);
  /** While sources are worked on: fetching them all, or replacing one (or every) address. */
  sourcesKind = $state<'fetch' | 'replace'>('fetch');
  replacing = $state<string | null>(null);
  /** What the last search for another address for every pending source found. */
  sourcesFound = $state('');
  #error = $state('');
  /** The job that `error` comes from, whose own control shows it; empty for the top of the page. */
  errorAt = $state<Busy>('');
  /** 'failed' is unsaved work, as 'saving' is: the next save, or anything that needs it, tries again. */
  saveStatus = $state<'idle' | 'saving' | 'saved' | 'failed'>('idle');
  fixing = $state<number | null>(null);
  jobStart = $state<number | null>(null);
  now = $state(Date.now());
  focus = $state.raw<{ slug: string; at: number } | null>(null);

  #saveTimer?: ReturnType<typeof setTimeout>;
  #saving: Promise<boolean> | null = null;
  #saveFailure = '';
  #pollTimer?: ReturnType<typeof setInterval>;
  #clock?: ReturnType<typeof setInterval>;
  #briefDropped = false;
  /** Each kind of job's press, held from the moment it is given until its answer has been seen. */
  readonly #presses = Object.fromEntries(
    jobKinds.map((kind) => [kind, new Action({ settles: true })]),
  ) as Partial<Record<Busy, Action>>;

  get error(): string {
    return this.#error;
  }

  set error(text: string) {
    this.#error = text;
    this.errorAt = '';
  }

  get polling(): boolean {
    return this.#pollTimer !== undefined;
  }

  /** The execution-log run of the job under way, named as the desk names it. */
  get runId(): string | null {
    return this.view && jobKinds.includes(this.busy) ? jobRunId(this.busy, this.view.id) : null;
  }

  /** The brief as the desk holds it, or as a new class starts. */
  get storedBrief(): CourseBrief {
    return this.view?.brief ?? blankBrief();
  }

  /** The brief holds words the desk has not been given: it takes them only on Continue. */
  get briefEdited(): boolean {
    return briefChanged(this.brief, this.storedBrief);
  }

  get savePending(): boolean {
    return this.saveStatus === 'saving' || this.saveStatus === 'failed';
  }

  async open(id: string | null): Promise<void> {
    void call('list_agent_runners')
      .then((runners) => (this.runners = runners))
      .catch(() => {});
    if (!id) {
      this.brief = takeBrief('new') ?? this.brief;
      return;
    }
    try {
      this.take(await call('get_custom_course', { id }));
      this.#resume(takeUnsaved(id));
      if (this.view) this.step = openingStep(this.view);
      const brief = takeBrief(id);
      if (brief && this.step === 'brief') this.brief = brief;
    } catch (failure) {
      this.error = errorText(failure);
    }
  }

  dispose(): void {
    this.stopPolling();
    // A brief left for another screen before Continue waits for the builder's next opening.
    if (this.step === 'brief' && this.briefEdited && !this.#briefDropped) {
      keepBrief(this.view?.id ?? 'new', $state.snapshot(this.brief) as CourseBrief);
    }
    // An edit made just before the builder went is saved, not dropped with its timer; one that the
    // desk refuses waits for the next opening of its class, and the learner is told so.
    if (this.#saveTimer === undefined && this.saveStatus !== 'failed') return;
    const { view } = this;
    const draft = $state.snapshot(this.draft) as CourseDraft | null;
    void this.flush().then((saved) => {
      if (saved || !view || !draft) return;
      const label = draft.label.trim() || 'the class';
      const told = `The last edit of ${label} was not saved: ${this.error}. The builder keeps it until you open the class again or quit.`;
      keepUnsaved(view.id, { draft, error: this.error, told });
      store.lastingError(told);
    });
  }

  /** Takes up an edit that a builder left unsaved, as it stood, with the desk's refusal. */
  #resume(edit: UnsavedEdit | undefined): void {
    if (!edit) return;
    this.draft = edit.draft;
    this.saveStatus = 'failed';
    this.error = this.#saveFailure = edit.error;
    store.mend(edit.told);
  }

  /** Lets go of the brief not yet given to the desk, as the learner chose on closing. */
  dropBrief(): void {
    this.#briefDropped = true;
  }

  /** Lets go of an edit that could not be saved, as the learner chose on closing. */
  abandon(): void {
    clearTimeout(this.#saveTimer);
    this.#saveTimer = undefined;
    this.saveStatus = 'idle';
  }

  /** Takes what the desk answers. A running job is mirrored; a finished one is let go. */
  take(view: CustomCourseView): void {
    this.view = view;
    this.brief = structuredClone(view.brief);
    this.draft = takeReply(this.draft, view, this.savePending);
    if (view.working) {
      this.busy = view.working as Busy;
      this.jobStart ??= Date.now();
      this.fixing = view.working_at ?? this.fixing;
      this.startPolling();
    } else if (jobKinds.includes(this.busy)) {
      this.#endJob();
    }
  }

  /** After every edit: the draft is saved 700 ms after the last one. */
  edited(): void {
    this.saveStatus = 'saving';
    clearTimeout(this.#saveTimer);
    this.#saveTimer = setTimeout(() => void this.flush(), SAVE_DELAY_MS);
  }

  /** Saves the working draft now. False when the save failed; the edits then stay. */
  async flush(): Promise<boolean> {
    clearTimeout(this.#saveTimer);
    this.#saveTimer = undefined;
    if (this.#saving) await this.#saving;
    if (!this.view || !this.draft || !this.savePending) return true;
    const { id } = this.view;
    const sent = $state.snapshot(this.draft) as CourseDraft;
    this.#saving = call('save_custom_course_draft', { id, draft: sent }).then(
      (view) => {
        // The working draft stays as the learner has it.
        this.view = view;
        // The failure it mends goes with it.
        if (this.error === this.#saveFailure) this.error = '';
        this.#saveFailure = '';
        if (this.#saveTimer === undefined) this.saveStatus = 'saved';
        return true;
      },
      (failure) => {
        this.error = this.#saveFailure = errorText(failure);
        if (this.#saveTimer === undefined) this.saveStatus = 'failed';
        return false;
      },
    );
    try {
      return await this.#saving;
    } finally {
      this.#saving = null;
    }
  }

  /** A tutor job or a source check. A draft that could not be saved stops it. */
  async job(
    kind: Busy,
    run: (id: string) => Promise<CustomCourseView>,
    options: { save?: boolean } = {},
  ): Promise<void> {
    const press = this.#presses[kind];
    if (!this.view || this.busy || !press) return;
    if (Object.values(this.#presses).some(({ busy }) => busy)) return;
    // A job that failed changed nothing, and may be asked again at once.
    let landed = false;
    await press.run(async () => (landed = await this.#job(kind, run, options)), '', {
      settles: false,
    });
    if (landed) press.holdAWhile();
  }

  /** On each control that starts a job of `kind`, which shows while a press of it is ignored. */
  holds(kind: Busy): (control: HTMLElement) => void {
    return this.#presses[kind]?.holds ?? (() => {});
  }

  async #job(
    kind: Busy,
    run: (id: string) => Promise<CustomCourseView>,
    options: { save?: boolean },
  ): Promise<boolean> {
    if (!this.view) return false;
    this.sourcesFound = '';
    if (options.save !== false && !(await this.flush())) return false;
    this.busy = kind;
    this.jobStart = Date.now();
    this.error = '';
    this.startPolling();
    try {
      this.take(await run(this.view.id));
      if (kind === 'draft' && this.draft && isWritten(this.draft)) this.step = 'review';
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      this.errorAt = kind;
      this.busy = '';
      this.jobStart = null;
      return false;
    } finally {
      this.stopPolling();
      if (!this.view?.working) this.#endJob();
    }
  }

  /** Looks for another address for every pending source, then says how many it found. */
  async replaceAllSources(): Promise<void> {
    if (!this.view || !this.draft || this.busy) return;
    const asked = pendingSources(this.view, this.draft).length;
    this.sourcesKind = 'replace';
    this.replacing = null;
    await this.job('sources', (id) => call('replace_all_custom_course_sources', { id }));
    if (this.error || !this.view || !this.draft) return;
    this.sourcesFound = foundLine(asked, asked - pendingSources(this.view, this.draft).length);
  }

  /** A decision of the learner's that needs no tutor. */
  async settle(run: (id: string) => Promise<CustomCourseView>): Promise<void> {
    if (!this.view || this.busy) return;
    this.busy = 'settle';
    try {
      this.take(await run(this.view.id));
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = '';
    }
  }

  /** Keeps every source that did not answer, knowingly, as their one by one "Keep anyway" does. */
  keepAllSources(urls: readonly string[]): Promise<void> {
    return this.settle(async (id) => {
      for (const url of urls) {
        this.take(await call('accept_custom_course_source', { id, url, accepted: true }));
      }
      return this.view!;
    });
  }

  async continueBrief(): Promise<void> {
    if (this.busy) return;
    this.busy = 'create';
    this.error = '';
    try {
      const brief = $state.snapshot(this.brief) as CourseBrief;
      const view = this.view
        ? await call('save_custom_course_brief', { id: this.view.id, brief })
        : await call('create_custom_course', { brief, origin: 'manual' });
      this.take(view);
      this.step = 'draft';
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = '';
    }
  }

  async importFile(text: string): Promise<void> {
    if (this.busy) return;
    this.busy = 'import';
    this.error = '';
    try {
      const imported = await call('import_custom_course', { text });
      const blank = this.view;
      if (blank && blank.status === 'draft' && !isWritten(blank.draft)) {
        await call('delete_custom_course_draft', { id: blank.id }).catch(() => {});
      }
      this.draft = null;
      this.take(imported);
      this.step = 'review';
      void store.refresh();
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = '';
    }
  }

  async publish(onpublished: (id: string) => void): Promise<void> {
    if (!this.view || this.busy || this.view.checks.blockers.length > 0) return;
    // What the save brings may block it: a changed draft needs its read-through again.
    if (!(await this.flush()) || this.view.checks.blockers.length > 0) return;
    this.busy = 'publish';
    try {
      const view = await call('publish_custom_course', { id: this.view.id });
      this.take(view);
      void store.refresh();
      store.notify(`${view.draft.label} is published as version ${view.version}.`);
      onpublished(view.id);
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = '';
    }
  }

  async exportFile(): Promise<void> {
    if (!this.view || this.busy) return;
    if (!(await this.flush())) return;
    this.busy = 'export';
    try {
      const written = await call('export_custom_course', { id: this.view.id });
      store.notify(`Class file written: ${written.file_name}`, {
        label: 'Show file',
        run: () => store.showFile(written.path),
      });
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.busy = '';
    }
  }

  /** Whether the class may be deleted now: also while the tutor works on it, not during another press. */
  get removable(): boolean {
    return (
      this.view !== null && !this.deleting && (this.busy === '' || jobKinds.includes(this.busy))
    );
  }

  /** Deletes the class; the desk ends a tutor job at work on it, which the builder then leaves. */
  async remove(): Promise<boolean> {
    if (!this.view || !this.removable) return false;
    const alone = this.busy === '';
    this.deleting = true;
    if (alone) this.busy = 'delete';
    try {
      await call('delete_custom_course_draft', { id: this.view.id });
      if (!alone) this.stopPolling();
      void store.refresh();
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    } finally {
      this.deleting = false;
      if (alone) this.busy = '';
    }
  }

  /** Reads the class again while a job runs; the job's end shows the class as it left it. */
  async poll(): Promise<void> {
    if (!this.view) return;
    try {
      const view = await call('get_custom_course', { id: this.view.id });
      if (view.working) {
        this.take(view);
        return;
      }
      this.stopPolling();
      this.take(view);
      if (this.step === 'draft' && isWritten(view.draft)) this.step = 'review';
    } catch {
      // The next poll tries again.
    }
  }

  startPolling(): void {
    if (this.#pollTimer !== undefined) return;
    this.#pollTimer = setInterval(() => void this.poll(), POLL_MS);
    this.#clock = setInterval(() => (this.now = Date.now()), 1000);
  }

  stopPolling(): void {
    clearInterval(this.#pollTimer);
    clearInterval(this.#clock);
    this.#pollTimer = this.#clock = undefined;
  }

  #endJob(): void {
    this.busy = '';
    this.jobStart = null;
    this.fixing = null;
    this.replacing = null;
  }
}

function blankBrief(): CourseBrief {
  const program = store.state;
  return {
    title: '',
    outcome: '',
    background: '',
    trusted_hosts: [],
    agent: program?.agent || 'claude',
    model: program?.model || 'opus',
    custom_agent_bin: program?.custom_agent_bin ?? '',
  };
}

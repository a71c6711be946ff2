import { errorText } from '$lib/api';
import type { ClassroomCorrectionView, LessonStatus } from '$lib/api/generated';
import { LessonWork, UNANSWERED, type OpenLesson, type Stage, type Work } from '$lib/lesson';
import { Action, scrollBehavior } from '$lib/state';
import { store } from '$lib/store';
import { restoreOffset } from './restore-offset';

/** Why the fields that a check takes wait while it is recorded. */
export const HELD_WHILE_RECORDED = 'held as it stands while your check is recorded';

export interface Marked {
  corrections: readonly ClassroomCorrectionView[];
}

/** What differs between an engineering and a language lesson. */
export interface Subject<Outcome> {
  /** Has the check marked. Every answer is stored by then. */
  submit(work: LessonWork): Promise<Outcome>;
  /** What a pause saves beside the answers. */
  finalWork(): Work;
}

/** Whether the focus rests on something on the page, rather than on nothing. */
function focusHeld(): boolean {
  const focused = document.activeElement;
  return focused !== null && focused !== document.body && focused.isConnected;
}

/** One lesson on screen, from finding the reading position to submitting or pausing. */
export class Sitting<Outcome extends Marked = Marked> {
  readonly work: LessonWork;
  /** A past lesson, opened again to be read. */
  readonly finished: boolean;
  outcome: Outcome | null;

  /** The scrolling layout, and the elements in it at which two of the stages begin. */
  layout = $state<HTMLElement>();
  practice = $state<HTMLElement>();
  check = $state<HTMLElement>();

  readonly #subject: Subject<Outcome>;
  readonly #action = new Action();
  #placed = $state(false);

  constructor(
    lesson: OpenLesson & { status: LessonStatus; outcome: Outcome | null },
    subject: Subject<Outcome>,
  ) {
    this.work = new LessonWork(lesson);
    this.finished = lesson.status !== 'in_progress';
    this.outcome = $state.raw(lesson.outcome);
    this.#subject = subject;
  }

  /** Nothing can be answered any more. */
  get over(): boolean {
    return this.finished || this.outcome !== null;
  }

  get locked(): boolean {
    return !this.outcome && store.isFocusLocked(this.work.sessionId);
  }

  get submitting(): boolean {
    return this.#action.doing === 'submit';
  }

  /**
   * For a while after the check was recorded its button, which now leaves, takes no press: the
   * second half of a double press lands before the feedback could be seen.
   */
  get settling(): boolean {
    return this.#action.settling;
  }

  /** The reader's saved place is restored, on a page whose drawings have arrived. */
  get placed(): boolean {
    return this.#placed;
  }

  get stage(): Stage {
    return this.outcome ? 'feedback' : this.work.stage;
  }

  /** For when the layout is on the page. Returns what to run when it has gone. */
  begin(): () => void {
    const layout = this.layout;
    if (!layout) return () => {};
    // The keys scroll the lesson, unless the learner has put the focus in what stays on screen,
    // as the break-glass field, while the lesson was on its way.
    if (!focusHeld()) layout.focus({ preventScroll: true });
    const giveUp = restoreOffset(layout, this.work.restoreOffset, () => {
      this.#placed = true;
      this.work.stage = this.work.stageAt(layout, this);
    });
    return () => {
      giveUp();
      if (!this.over) void this.work.savePosition();
      this.work.dispose();
    };
  }

  scrolled(): void {
    if (this.#placed && this.layout) this.work.trackPosition(this.layout, this, this.over);
  }

  jump(stage: Stage): void {
    const starts = { practice: this.practice, check: this.check, feedback: this.check };
    const start = stage === 'learn' || stage === 'recall' ? null : starts[stage];
    if (start) start.scrollIntoView({ behavior: scrollBehavior(), block: 'start' });
    else this.layout?.scrollTo({ top: 0, behavior: scrollBehavior() });
    if (stage === 'check' && !this.over) this.#awaitAnswer();
  }

  /** The keys go on where the next answer is given, so that Down chooses as in any check. */
  #awaitAnswer(): void {
    const open = this.work.answers.indexOf(UNANSWERED);
    const question = this.check?.querySelectorAll('fieldset')[open];
    question?.querySelector('input')?.focus({ preventScroll: true });
  }

  async submit(): Promise<void> {
    if (this.over || !this.work.complete) return;
    await this.#run(
      'submit',
      async () => {
        await this.work.flush();
        this.outcome = await this.#subject.submit(this.work);
        this.work.dispose();
      },
      { settles: true },
    );
  }

  /** Pauses a lesson that is under way. The screen closes even when that fails. */
  async leave(): Promise<void> {
    if (this.locked || this.#action.held) return;
    if (!this.over) await this.#run('pause', () => this.work.pause(this.#subject.finalWork()));
    await store.finishClass();
  }

  #run(name: string, step: () => Promise<void>, options?: { settles: boolean }): Promise<boolean> {
    const reporting = () => step().catch((failure) => (store.error = errorText(failure)));
    return this.#action.run(reporting, name, options);
  }
}

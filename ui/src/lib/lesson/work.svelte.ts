import { call } from '$lib/api';
import type {
  ClassLessonWorkInput,
  EngineeringLessonView,
  SessionKind,
  Stage,
} from '$lib/api/generated';
import { SaveQueue } from './save-queue.svelte';

export type { Stage };

/** What the learner wrote or ticked, by key. The back end merges it into the saved work. */
export type Work = Record<string, string | number | boolean | null>;

/** What the work store reads of an engineering or a language lesson. */
export interface OpenLesson extends Pick<
  EngineeringLessonView,
  'session_id' | 'runtime' | 'check' | 'checkpoint'
> {
  kind?: SessionKind;
  questions: readonly { id: number }[];
}

export type Scroller = Pick<HTMLElement, 'scrollTop' | 'clientHeight'>;

/** Where the practice and the check begin in the reading layout. */
export interface Anchors {
  practice?: Pick<HTMLElement, 'offsetTop'> | null;
  check?: Pick<HTMLElement, 'offsetTop'> | null;
}

type Save = { questionId: number; choice: number } | { work: Work };

export const UNANSWERED = -1;
const POSITION_DELAY_MS = 700;

/** The answers, stage and reading position of one open lesson, saved as the learner goes. */
export class LessonWork {
  readonly sessionId: string;
  /** Older classroom lessons save nothing until they are submitted. */
  readonly study: boolean;
  readonly restoreOffset: number;
  /** One choice index for each question. */
  readonly answers: number[];
  stage: Stage;

  /** The desk refuses a position in a stage that the session does not have. */
  readonly #readingStage: Stage;
  readonly #questionIds: number[];
  readonly #roundId: string | undefined;
  readonly #saves = new SaveQueue<Save>((save) => this.#send(save));
  #revision: number;
  #unsavedWork: Work = {};
  /** Noted at each scroll, since a layout that has left the page reads as scrolled to its top. */
  #position: { offset: number; stage: Stage } | null = null;
  #sentPosition = '';
  #positionTimer: ReturnType<typeof setTimeout> | undefined;
  /** The check took the work as it stood, or the lesson has left the screen. */
  #closed = false;

  constructor(lesson: OpenLesson) {
    this.sessionId = lesson.session_id;
    this.study = lesson.runtime === 'study';
    this.restoreOffset = this.study ? (lesson.checkpoint?.body.reading.offset ?? 0) : 0;
    this.answers = $state(
      lesson.questions.map(({ id }) => savedChoice(lesson.check?.responses[String(id)])),
    );
    this.#readingStage = lesson.kind === 'retrieval' ? 'recall' : 'learn';
    this.stage = $state(lesson.checkpoint?.body.stage ?? this.#readingStage);
    this.#questionIds = lesson.questions.map(({ id }) => id);
    this.#roundId = lesson.check?.round_id;
    this.#revision = lesson.check?.revision ?? 0;
  }

  get unanswered(): number {
    return this.answers.filter((answer) => answer === UNANSWERED).length;
  }

  get complete(): boolean {
    return this.answers.length > 0 && this.unanswered === 0;
  }

  get answerStatus() {
    return this.#saves.status;
  }

  get saveMessage(): string {
    if (!this.study) return 'answers kept until you submit';
    if (this.answerStatus === 'error') return `answers not saved: ${this.#saves.error}`;
    return this.answerStatus === 'saving' ? 'saving answers…' : 'answers saved with this lesson';
  }

  choose(questionIndex: number, choice: number): void {
    const questionId = this.#questionIds[questionIndex];
    if (questionId === undefined || this.#closed) return;
    this.answers[questionIndex] = choice;
    if (!this.study || !this.#roundId) return;
    this.#saves.add(
      { questionId, choice },
      (older) => 'choice' in older && older.questionId === questionId,
    );
  }

  saveWork(changes: Work): void {
    if (!this.study || this.#closed) return;
    this.#unsavedWork = { ...this.#unsavedWork, ...changes };
    this.#saves.add({ work: this.#unsavedWork }, (older) => 'work' in older);
  }

  /** Resolves once every answer on screen is the stored one. */
  flush(): Promise<void> {
    return this.#saves.flush();
  }

  round(): { roundId: string; expectedRevision: number } {
    if (!this.#roundId) throw new Error('The knowledge check is not ready yet.');
    return { roundId: this.#roundId, expectedRevision: this.#revision };
  }

  stageAt(scroller: Scroller, { practice, check }: Anchors): Stage {
    const point = Math.round(scroller.scrollTop) + 0.6 * scroller.clientHeight;
    if (check && point >= check.offsetTop) return 'check';
    return practice && point >= practice.offsetTop ? 'practice' : this.#readingStage;
  }

  /** For every scroll. `passive` once the lesson has an outcome or is finished. */
  trackPosition(scroller: Scroller, anchors: Anchors, passive: boolean): void {
    clearTimeout(this.#positionTimer);
    this.stage = passive ? 'feedback' : this.stageAt(scroller, anchors);
    if (passive || !this.study) return;
    this.#position = { offset: Math.max(Math.round(scroller.scrollTop), 0), stage: this.stage };
    this.#positionTimer = setTimeout(() => this.savePosition(), POSITION_DELAY_MS);
  }

  async savePosition(): Promise<void> {
    if (!this.#position) return;
    const { offset, stage } = this.#position;
    const position = `${offset}:${stage}`;
    if (position === this.#sentPosition) return;
    this.#sentPosition = position;
    try {
      await this.#patch({ stage, reading: { anchor: null, offset } });
    } catch {
      this.#sentPosition = '';
    }
  }

  async pause(finalWork?: Work): Promise<void> {
    clearTimeout(this.#positionTimer);
    if (!this.study) return;
    if (finalWork) this.saveWork(finalWork);
    await this.flush();
    await call('pause_class_lesson', { sessionId: this.sessionId });
  }

  /** Once the check has taken the work, or the lesson has gone: nothing more is saved. */
  dispose(): void {
    this.#closed = true;
    clearTimeout(this.#positionTimer);
  }

  #patch(changes: Omit<ClassLessonWorkInput, 'session_id'>) {
    const input = { session_id: this.sessionId, expected_revision: null, ...changes };
    return call('save_class_lesson_work', { input });
  }

  async #send(save: Save): Promise<void> {
    if ('work' in save) {
      await this.#patch({ work: save.work });
      if (this.#unsavedWork === save.work) this.#unsavedWork = {};
    } else {
      const round = await call('save_class_check_answer', {
        sessionId: this.sessionId,
        ...this.round(),
        ...save,
      });
      this.#revision = round.revision;
    }
  }
}

function savedChoice(response: { status: string; answer: string } | undefined): number {
  return response?.status === 'answered' && /^\d+$/.test(response.answer)
    ? Number(response.answer)
    : UNANSWERED;
}

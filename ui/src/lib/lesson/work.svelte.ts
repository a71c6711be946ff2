import { SaveQueue } from './save-queue.svelte';

export type Stage = 'recall' | 'learn' | 'practice' | 'check' | 'feedback';

/** What the learner wrote or ticked, by key. The back end merges it into the saved work. */
export type Work = Record<string, string | number | boolean | null>;

/** What the work store reads of an engineering or a language lesson. */
export interface OpenLesson<QuestionId> {
  session_id: string;
  runtime: string;
  questions: readonly { id: QuestionId }[];
  check?: {
    round_id: string;
    revision: number;
    responses: Record<string, { status: string; answer: string }>;
  } | null;
  checkpoint?: { body: { stage: Stage; reading: { offset: number } } } | null;
}

/** `save_class_check_answer`, `save_class_lesson_work` (its input) and `pause_class_lesson`. */
export interface LessonCommands<QuestionId> {
  saveAnswer(args: {
    sessionId: string;
    roundId: string;
    expectedRevision: number;
    questionId: QuestionId;
    choice: number;
  }): Promise<{ revision: number }>;
  saveWork(input: {
    session_id: string;
    expected_revision: null;
    stage?: Stage;
    reading?: { anchor: null; offset: number };
    work?: Work;
  }): Promise<unknown>;
  pause(args: { sessionId: string }): Promise<unknown>;
}

export type Scroller = Pick<HTMLElement, 'scrollTop' | 'clientHeight'>;

/** Where the practice and the check begin in the reading layout. */
export interface Anchors {
  practice?: Pick<HTMLElement, 'offsetTop'> | null;
  check?: Pick<HTMLElement, 'offsetTop'> | null;
}

type Save<QuestionId> = { questionId: QuestionId; choice: number } | { work: Work };

export const UNANSWERED = -1;
const POSITION_DELAY_MS = 700;

export function stageAt(scroller: Scroller, { practice, check }: Anchors): Stage {
  const point = Math.round(scroller.scrollTop) + 0.6 * scroller.clientHeight;
  if (check && point >= check.offsetTop) return 'check';
  return practice && point >= practice.offsetTop ? 'practice' : 'learn';
}

/** The answers, stage and reading position of one open lesson, saved as the learner goes. */
export class LessonWork<QuestionId = string> {
  readonly sessionId: string;
  /** Older classroom lessons save nothing until they are submitted. */
  readonly study: boolean;
  readonly restoreOffset: number;
  /** One choice index for each question. */
  readonly answers: number[];
  stage: Stage;

  readonly #commands: LessonCommands<QuestionId>;
  readonly #questionIds: QuestionId[];
  readonly #roundId: string | undefined;
  readonly #saves = new SaveQueue<Save<QuestionId>>((save) => this.#send(save));
  #revision: number;
  #unsavedWork: Work = {};
  #lastPosition = '';
  #positionTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(lesson: OpenLesson<QuestionId>, commands: LessonCommands<QuestionId>) {
    this.sessionId = lesson.session_id;
    this.study = lesson.runtime === 'study';
    this.restoreOffset = this.study ? (lesson.checkpoint?.body.reading.offset ?? 0) : 0;
    this.answers = $state(
      lesson.questions.map(({ id }) => savedChoice(lesson.check?.responses[String(id)])),
    );
    this.stage = $state(lesson.checkpoint?.body.stage ?? 'learn');
    this.#commands = commands;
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
    if (questionId === undefined) return;
    this.answers[questionIndex] = choice;
    if (!this.study || !this.#roundId) return;
    this.#saves.add(
      { questionId, choice },
      (older) => 'choice' in older && older.questionId === questionId,
    );
  }

  saveWork(changes: Work): void {
    if (!this.study) return;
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

  /** For every scroll. `passive` once the lesson has an outcome or is finished. */
  trackPosition(scroller: Scroller, anchors: Anchors, passive: boolean): void {
    clearTimeout(this.#positionTimer);
    this.stage = passive ? 'feedback' : stageAt(scroller, anchors);
    if (passive) return;
    this.#positionTimer = setTimeout(() => this.savePosition(scroller, anchors), POSITION_DELAY_MS);
  }

  async savePosition(scroller: Scroller, anchors: Anchors): Promise<void> {
    // A layout that has left the page reads as scrolled to its top.
    if (!this.study || scroller.clientHeight === 0) return;
    const offset = Math.max(Math.round(scroller.scrollTop), 0);
    const stage = stageAt(scroller, anchors);
    const position = `${offset}:${stage}`;
    if (position === this.#lastPosition) return;
    this.#lastPosition = position;
    try {
      await this.#commands.saveWork({ ...this.#owner(), stage, reading: { anchor: null, offset } });
    } catch {
      this.#lastPosition = '';
    }
  }

  async pause(finalWork?: Work): Promise<void> {
    clearTimeout(this.#positionTimer);
    if (!this.study) return;
    if (finalWork) this.saveWork(finalWork);
    await this.flush();
    await this.#commands.pause({ sessionId: this.sessionId });
  }

  dispose(): void {
    clearTimeout(this.#positionTimer);
  }

  #owner() {
    return { session_id: this.sessionId, expected_revision: null };
  }

  async #send(save: Save<QuestionId>): Promise<void> {
    if ('work' in save) {
      await this.#commands.saveWork({ ...this.#owner(), work: save.work });
      if (this.#unsavedWork === save.work) this.#unsavedWork = {};
    } else {
      const round = await this.#commands.saveAnswer({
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

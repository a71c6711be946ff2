import type { QuestionView, Response } from '$lib/api/generated';
import {
  assessmentWork,
  type AssessmentWork,
  type AssessmentWorkState,
  type Round,
} from '$lib/recovery/assessment-work';
import { Action } from '$lib/state';

/** What a placement check and a unit challenge have in common. */
export interface RoundView {
  round_id: string;
  revision: number;
  questions: QuestionView[];
  responses: Record<string, Response>;
  submitted: boolean;
}

interface AtRevision {
  roundId: string;
  expectedRevision: number;
}

export interface RoundCommands<View> {
  /** Answers with the round's new revision. */
  save(answer: AtRevision & { questionId: string; response: Response }): Promise<number>;
  submit(round: AtRevision): Promise<View>;
}

function roundOf({ round_id, revision, responses }: RoundView): Round {
  return { roundId: round_id, revision, responses };
}

/** A round of questions, answered one at a time. All its actions share one busy flag and error. */
export class Attempt<View extends RoundView> extends Action {
  view = $state.raw<View>();
  /** Undefined once the round is submitted. */
  answers = $state.raw<AssessmentWorkState>();
  /** The question shown. One past the last, the answers are ready to be submitted. */
  index = $state(0);
  /** Whether the screen has gone. What was under way then must not move it any more. */
  left = false;

  #work?: AssessmentWork;
  #unsubscribe?: () => void;

  constructor(private readonly commands: RoundCommands<View>) {
    super();
  }

  get question(): QuestionView | undefined {
    return this.view?.questions[this.index];
  }

  get answer(): string {
    return (this.question && this.answers?.responses[this.question.id]?.answer) ?? '';
  }

  /** Whether a failed save or a conflict must be settled before the learner goes on. */
  get unsettled(): boolean {
    return this.answers?.status === 'conflict' || this.answers?.status === 'error';
  }

  get hasLocalAnswers(): boolean {
    return this.unsettled && (this.#work?.hasLocalChanges() ?? false);
  }

  /** Shows the view that a command answers with. */
  open(read: () => Promise<View>): Promise<boolean> {
    return this.run(async () => this.show(await read()));
  }

  show(view: View): void {
    if (this.left) return;
    this.#unsubscribe?.();
    this.view = view;
    this.#work = this.answers = undefined;
    if (view.submitted) return;

    const roundId = view.round_id;
    this.#work = assessmentWork(roundOf(view), (questionId, response, expectedRevision) =>
      this.commands.save({ roundId, expectedRevision, questionId, response }),
    );
    this.#unsubscribe = this.#work.subscribe((answers) => (this.answers = answers));

    const { responses, status } = this.#work.snapshot();
    const firstOpen = view.questions.findIndex(({ id }) => responses[id]?.status === 'draft');
    this.index = firstOpen < 0 ? view.questions.length : firstOpen;
    if (status === 'saving') void this.flush();
  }

  pick(answer: string): void {
    if (this.question) this.#work?.edit(this.question.id, { answer, status: 'draft' });
  }

  confirm(): Promise<boolean> {
    return this.#moveOn({ answer: this.answer, status: 'answered' });
  }

  skip(): Promise<boolean> {
    return this.#moveOn({ answer: '', status: 'skipped' });
  }

  submit(): Promise<boolean> {
    return this.run(async () => {
      if (!(await this.flush()) || !this.answers) return;
      const { roundId, revision } = this.answers;
      this.show(await this.commands.submit({ roundId, expectedRevision: revision }));
    });
  }

  /** Goes on from the round as it is saved, with or without the answers kept on the device. */
  async settle(saved: View, keepLocal: boolean): Promise<void> {
    await this.#work?.resolve(roundOf(saved), keepLocal);
  }

  async flush(): Promise<boolean> {
    return this.#work?.flush() ?? true;
  }

  leave(): void {
    this.left = true;
    this.#unsubscribe?.();
    void this.flush();
  }

  /** The next question takes no press of the one that brought it until the learner has seen it. */
  #moveOn(response: Response): Promise<boolean> {
    const work = async () => {
      if (this.unsettled || !this.question) return;
      this.#work?.edit(this.question.id, response);
      if (await this.flush()) this.index++;
    };
    return this.run(work, '', { settles: true });
  }
}

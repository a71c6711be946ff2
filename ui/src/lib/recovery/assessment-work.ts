import { errorText } from '$lib/api';
import { deviceStorage, LocalCopy, type DeviceStorage } from './local-copy';
import { copy, isRecord, Published } from './published';

export interface Response {
  /** A choice id, or "" for none. */
  answer: string;
  status: 'draft' | 'answered' | 'skipped';
}

export interface Round {
  roundId: string;
  revision: number;
  /** One response for every question of the round, by question id. */
  responses: Record<string, Response>;
}

export interface AssessmentWorkState extends Round {
  status: 'saved' | 'saving' | 'error' | 'conflict';
  error: string;
}

export interface AssessmentWorkRecord {
  roundId: string;
  baseRevision: number;
  pending: Record<string, Response>;
}

/** Saves one response and answers with the round's new revision. */
export type SaveResponse = (
  questionId: string,
  response: Response,
  expectedRevision: number,
) => Promise<number>;

const SAVE_DELAY_MS = 400;

const STALE_COPY = 'A newer version of this round was saved. Choose which answers to keep.';
const UNREADABLE_COPY =
  'The local recovery record could not be read. It is retained until you choose the saved answers.';

/** Keeps the answers of a placement or challenge round on the device until each one is saved. */
export class AssessmentWork extends Published<AssessmentWorkState> {
  #copy: LocalCopy;
  /** In the order in which the questions first became pending. */
  #pending = new Map<string, Response>();
  #saving: Promise<boolean> | null = null;
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    round: Round,
    public save: SaveResponse,
    storage: DeviceStorage | null = deviceStorage(),
  ) {
    super(savedState(round));
    const key = `vellacord:assessment-work:${round.roundId}`;
    this.#copy = new LocalCopy(storage, key);
    let text: string | null = null;
    try {
      text = this.#copy.read();
    } catch {
      this.#copy = new LocalCopy(null, key);
    }
    if (text !== null) this.#recover(parseRecord(text, round));
  }

  hasLocalChanges(): boolean {
    return this.#pending.size > 0;
  }

  edit(questionId: string, response: Response): void {
    if (!Object.hasOwn(this.state.responses, questionId)) {
      throw new Error('Question does not belong to this frozen round.');
    }
    if (this.state.status === 'conflict') return;
    this.#pending.set(questionId, copy(response));
    this.#keepCopy();
    this.publish({ responses: this.#withPending(), status: 'saving', error: '' });
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.flush(), SAVE_DELAY_MS);
  }

  /** Saves now. True when every answer is saved. */
  async flush(): Promise<boolean> {
    clearTimeout(this.#timer);
    if (this.state.status === 'conflict') return false;
    if (!this.#saving && !this.hasLocalChanges()) return true;
    this.#saving ??= this.#savePending().finally(() => (this.#saving = null));
    return this.#saving;
  }

  /** Settles a conflict or an error on the round as it is saved, with or without local answers. */
  async resolve(saved: Round, keepLocal: boolean): Promise<boolean> {
    if (saved.roundId !== this.state.roundId) {
      throw new Error('The active round changed. The old local answers remain retained.');
    }
    if (keepLocal && this.state.status === 'conflict' && !this.hasLocalChanges()) {
      throw new Error(
        'This recovery record is unreadable; choose the saved answers to discard it.',
      );
    }
    await this.#saving;
    if (!keepLocal) this.#pending.clear();
    this.state = savedState(saved);
    this.#keepCopy();
    this.publish({ responses: this.#withPending() });
    return this.flush();
  }

  /** Takes the round as it was read again, unless local work would be lost. */
  refresh(round: Round): void {
    const settled = !this.#saving && !this.hasLocalChanges() && this.state.status === 'saved';
    if (settled && round.roundId === this.state.roundId) this.publish(savedState(round));
  }

  #recover(record: AssessmentWorkRecord | null): void {
    if (!record) return this.publish({ status: 'conflict', error: UNREADABLE_COPY });
    const unsaved = Object.entries(record.pending).filter(
      ([id, response]) => !sameResponse(response, this.state.responses[id]),
    );
    this.#pending = new Map(unsaved);
    if (unsaved.length === 0) return this.#copy.remove();
    if (record.baseRevision !== this.state.revision)
      return this.publish({ status: 'conflict', error: STALE_COPY });
    this.publish({ responses: this.#withPending(), status: 'saving' });
  }

  async #savePending(): Promise<boolean> {
    try {
      for (let [oldest] = this.#pending; oldest; [oldest] = this.#pending) {
        const [questionId, sent] = oldest;
        this.publish({ status: 'saving', error: '' });
        const revision = await this.save(questionId, copy(sent), this.state.revision);
        this.state.revision = revision;
        if (sameResponse(sent, this.#pending.get(questionId))) this.#pending.delete(questionId);
        this.#keepCopy();
      }
    } catch (failure) {
      this.publish({ status: 'error', error: errorText(failure) });
      return false;
    }
    this.publish({ status: 'saved' });
    return true;
  }

  #withPending(): Record<string, Response> {
    return { ...this.state.responses, ...Object.fromEntries(this.#pending) };
  }

  #keepCopy(): void {
    if (!this.hasLocalChanges()) return this.#copy.remove();
    const { roundId, revision } = this.state;
    const pending = Object.fromEntries(this.#pending);
    this.#copy.write({ roundId, baseRevision: revision, pending } satisfies AssessmentWorkRecord);
  }
}

function savedState({ roundId, revision, responses }: Round): AssessmentWorkState {
  return { roundId, revision, responses: copy(responses), status: 'saved', error: '' };
}

function sameResponse(a: Response, b: Response | undefined): boolean {
  return a.answer === b?.answer && a.status === b.status;
}

function isResponse(value: unknown): boolean {
  return (
    isRecord(value) &&
    typeof value.answer === 'string' &&
    ['draft', 'answered', 'skipped'].some((status) => status === value.status)
  );
}

/** Null when the text is no record of this round. */
function parseRecord(text: string, round: Round): AssessmentWorkRecord | null {
  try {
    const { roundId, baseRevision, pending } = JSON.parse(text);
    const sound =
      roundId === round.roundId &&
      Number.isInteger(baseRevision) &&
      baseRevision >= 0 &&
      isRecord(pending) &&
      Object.keys(pending).every(
        (id) => Object.hasOwn(round.responses, id) && isResponse(pending[id]),
      );
    return sound ? { roundId, baseRevision, pending: pending as Round['responses'] } : null;
  } catch {
    return null;
  }
}

const stores = new Map<string, AssessmentWork>();

/** The one store of a round for as long as the interface runs, brought up to date. */
export function assessmentWork(round: Round, save: SaveResponse): AssessmentWork {
  const store = stores.get(round.roundId) ?? new AssessmentWork(round, save);
  stores.set(round.roundId, store);
  store.save = save;
  store.refresh(round);
  return store;
}

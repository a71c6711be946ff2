import { errorText } from '$lib/api';
import {
  baseOf,
  readRecord,
  type Base,
  type EnrollmentRecoveryRecord,
  type KnownDraft,
  type KnownOptions,
} from './enrollment-record';
import { deviceStorage, LocalCopy, type DeviceStorage } from './local-copy';
import { copy, Published, same } from './published';

export interface EnrollmentCommands<Configuration, Options, Draft> {
  getOptions(courseId: string): Promise<Options>;
  getDraft(courseId: string): Promise<Draft | null>;
  saveDraft(input: EnrollmentRecoveryRecord<Configuration>): Promise<Draft>;
}

export interface EnrollmentState<Configuration, Options, Draft> {
  options: Options | null;
  draft: Draft | null;
  configuration: Configuration | null;
  status: 'loading' | 'saved' | 'dirty' | 'saving' | 'conflict' | 'error';
  error: string;
}

const SAVE_DELAY_MS = 600;
const NOTHING_READ = {
  options: null,
  draft: null,
  configuration: null,
  status: 'loading',
  error: '',
} as const;

const STORAGE_PROBLEMS = {
  stored: '',
  unavailable: 'A recovery copy is unavailable. Keep this screen open until the draft is saved.',
  refused: 'The recovery copy could not be stored. Keep this screen open until the draft is saved.',
};
const STALE_COPY =
  'Saved choices or the curriculum changed while this edit was unsaved. Choose which version to keep.';
const STALE_DRAFT =
  'This draft uses an earlier curriculum. Review your choices before saving them against the current course.';
const STALE_KEPT_DRAFT =
  'This saved draft uses an earlier curriculum. Review it before keeping these choices for the current course.';

/** Keeps a course's enrolment choices on the device until the back end has them as a draft. */
export class EnrollmentRecovery<
  Configuration,
  Options extends KnownOptions<Configuration>,
  Draft extends KnownDraft<Configuration>,
> extends Published<EnrollmentState<Configuration, Options, Draft>> {
  readonly #copy: LocalCopy;
  #loaded = false;
  #edits = 0;
  #conflict: Base | null = null;
  #storageProblem = '';
  #loading: Promise<void> | null = null;
  #saving: Promise<boolean> | null = null;
  #timer: ReturnType<typeof setTimeout> | undefined;

  constructor(
    private readonly courseId: string,
    private readonly commands: EnrollmentCommands<Configuration, Options, Draft>,
    storage: DeviceStorage | null = deviceStorage(),
  ) {
    super({ ...NOTHING_READ });
    this.#copy = new LocalCopy(storage, `vellacord:enrollment-recovery:${courseId}`);
  }

  async load(): Promise<void> {
    if (this.#loaded) return;
    this.#loading ??= this.#load().finally(() => (this.#loading = null));
    return this.#loading;
  }

  edit(configuration: Configuration): void {
    if (!this.#loaded) return;
    this.#edits++;
    this.state.configuration = copy(configuration);
    this.#keepCopy();
    // The conflict's text stays: it is what asks the learner to choose.
    if (this.#conflict)
      return this.publish({ status: 'conflict', error: this.#storageProblem || this.state.error });
    this.publish({ status: 'dirty', error: this.#storageProblem });
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => this.flush(), SAVE_DELAY_MS);
  }

  /** Saves now. True when what is shown is saved. */
  async flush(): Promise<boolean> {
    clearTimeout(this.#timer);
    if (this.#saving) return this.#saving;
    if (!this.#loaded || this.#conflict) return false;
    if (this.state.status === 'saved' && this.state.draft) return true;
    this.#saving = this.#save().finally(() => (this.#saving = null));
    return this.#saving;
  }

  /** Settles a conflict or an error with the local version or with the saved one. */
  async resolve(keepLocal: boolean): Promise<void> {
    await this.#saving;
    clearTimeout(this.#timer);
    try {
      const saved = await this.#readSaved();
      this.#conflict = null;
      this.#loaded = true;
      if (keepLocal) {
        const configuration = this.state.configuration ?? saved.configuration;
        this.publish({ ...saved, configuration, status: 'dirty' });
        this.#keepCopy();
        await this.flush();
      } else {
        this.#copy.remove();
        this.publish({ ...saved, ...this.#checkCurriculum(saved, STALE_KEPT_DRAFT) });
      }
    } catch (failure) {
      this.publish({ status: 'error', error: errorText(failure) });
    }
  }

  /** Forgets everything: the draft has become the class's path. */
  accepted(): void {
    clearTimeout(this.#timer);
    this.#copy.remove();
    this.#loaded = false;
    this.#conflict = null;
    this.publish(NOTHING_READ);
  }

  async #readSaved() {
    const [options, draft] = await Promise.all([
      this.commands.getOptions(this.courseId),
      this.commands.getDraft(this.courseId),
    ]);
    const configuration = copy(draft?.configuration ?? options.default_configuration);
    return { options, draft, configuration, status: 'saved', error: '' } as const;
  }

  async #load(): Promise<void> {
    try {
      const saved = await this.#readSaved();
      this.state = { ...saved };
      const record = this.#unsavedRecord(saved.draft);
      this.#loaded = true;
      this.publish(
        record
          ? this.#recover(record, baseOf(saved.draft, saved.options.course))
          : this.#checkCurriculum(saved, STALE_DRAFT),
      );
    } catch (failure) {
      this.publish({ status: 'error', error: errorText(failure) });
    }
    if (this.state.status === 'dirty') await this.flush();
  }

  /** The record on the device, unless it says no more than the draft. */
  #unsavedRecord(draft: Draft | null): EnrollmentRecoveryRecord<Configuration> | null {
    const record = readRecord<Configuration>(this.#copy, this.courseId);
    if (
      record &&
      same([record.configuration, record.course], [draft?.configuration, draft?.course])
    ) {
      this.#copy.remove();
      return null;
    }
    return record;
  }

  #recover(
    { configuration, id, expected_revision, course }: EnrollmentRecoveryRecord<Configuration>,
    current: Base,
  ) {
    const base = { id, expected_revision, course };
    if (same(base, current)) return { configuration, status: 'dirty' } as const;
    this.#conflict = base;
    return { configuration, status: 'conflict', error: STALE_COPY } as const;
  }

  #checkCurriculum({ options, draft }: { options: Options; draft: Draft | null }, error: string) {
    if (!draft || same(draft.course, options.course)) return {};
    this.#conflict = baseOf(draft, draft.course);
    return { status: 'conflict', error } as const;
  }

  async #save(): Promise<boolean> {
    try {
      for (;;) {
        const edits = this.#edits;
        const record = this.#record();
        this.publish({ status: 'saving' });
        const draft = await this.commands.saveDraft(record);
        this.state.draft = draft;
        if (edits === this.#edits) break;
        this.#keepCopy();
      }
    } catch (failure) {
      this.publish({
        status: 'error',
        error: `${errorText(failure)} ${this.#storageProblem}`.trimEnd(),
      });
      return false;
    }
    this.#copy.remove();
    this.publish({ status: 'saved', error: '' });
    return true;
  }

  #record(): EnrollmentRecoveryRecord<Configuration> {
    const { options, draft, configuration } = this.snapshot();
    if (!options || !configuration) throw new Error('The course setup is not loaded.');
    return { ...(this.#conflict ?? baseOf(draft, options.course)), configuration };
  }

  #keepCopy(): void {
    this.#storageProblem = STORAGE_PROBLEMS[this.#copy.write(this.#record())];
  }
}

/** Makes the function that gives each course its one store for as long as the interface runs. */
export function enrollmentRecoveries<
  Configuration,
  Options extends KnownOptions<Configuration>,
  Draft extends KnownDraft<Configuration>,
>(commands: EnrollmentCommands<Configuration, Options, Draft>) {
  const stores = new Map<string, EnrollmentRecovery<Configuration, Options, Draft>>();
  return (courseId: string) => {
    const store = stores.get(courseId) ?? new EnrollmentRecovery(courseId, commands);
    stores.set(courseId, store);
    return store;
  };
}

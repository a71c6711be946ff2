import { call } from '$lib/api';
import type {
  EnrollmentConfiguration,
  EnrollmentDraft,
  EnrollmentOptions,
  Recommendation,
  Route,
} from '$lib/api/generated';
import { enrollmentRecoveries, type EnrollmentState } from '$lib/recovery/enrollment-recovery';
import { Action } from '$lib/state';
import { store } from '$lib/store';

const recoveryOf = enrollmentRecoveries<
  EnrollmentConfiguration,
  EnrollmentOptions,
  EnrollmentDraft
>({
  getOptions: (courseId) => call('get_enrollment_options', { courseId }),
  getDraft: (courseId) => call('get_enrollment_draft', { courseId }),
  saveDraft: (input) => call('save_enrollment_draft', { input }),
});

/** The way from a course's draft, through a check or not, to an accepted path. */
export class Setup {
  readonly recovery: ReturnType<typeof recoveryOf>;
  state: EnrollmentState<EnrollmentConfiguration, EnrollmentOptions, EnrollmentDraft>;
  recommendation = $state.raw<Recommendation | null>(null);
  checking = $state(false);
  readonly asking = new Action();
  readonly accepting = new Action();

  constructor(courseId: string) {
    this.recovery = recoveryOf(courseId);
    this.state = $state.raw(this.recovery.snapshot());
  }

  /** Loads the draft, and gives the function that leaves it saved. */
  open(): () => void {
    const unsubscribe = this.recovery.subscribe((state) => (this.state = state));
    void this.recovery.load();
    return () => {
      unsubscribe();
      void this.recovery.flush();
    };
  }

  edit(changes: Partial<EnrollmentConfiguration> = {}): void {
    const { configuration } = this.state;
    if (configuration) this.recovery.edit({ ...configuration, ...changes });
  }

  chooseRoute(route: Route): void {
    const entry_point = this.state.options?.entry_points[0]?.id ?? '';
    this.edit({
      entry: route === 'manual' ? { route, entry_point, familiar_competencies: [] } : { route },
    });
  }

  openCheck(): Promise<boolean> {
    return this.#withSavedDraft(() => (this.checking = true));
  }

  recommend(): Promise<boolean> {
    return this.#withSavedDraft(async ({ id, revision }) => {
      this.checking = false;
      this.recommendation = await call('get_path_recommendation', {
        draftId: id,
        expectedRevision: revision,
      });
    });
  }

  includeFoundations(): Promise<boolean> {
    this.recommendation = null;
    this.chooseRoute('foundations');
    return this.recommend();
  }

  accept({ id, draft_id, draft_revision }: Recommendation): Promise<boolean> {
    return this.accepting.run(async () => {
      await call('accept_class_path', {
        input: { draft_id, expected_revision: draft_revision, recommendation_id: id },
      });
      this.recovery.accepted();
      await store.refresh();
    });
  }

  /** False when a change could not be saved. */
  async save(): Promise<boolean> {
    return !this.state.configuration || this.recovery.flush();
  }

  #withSavedDraft(next: (draft: EnrollmentDraft) => unknown): Promise<boolean> {
    return this.asking.run(async () => {
      this.accepting.error = '';
      this.edit();
      if ((await this.recovery.flush()) && this.state.draft) await next(this.state.draft);
    });
  }
}

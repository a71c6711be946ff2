import { call } from '$lib/api';
import type { RecoveryStatus, RunnerInfo, SearchSettingsView } from '$lib/api/generated';
import { clamp } from '$lib/format';
import { PROVIDER_NAMES, searchState } from '$lib/search/providers';
import { Action, Reading } from '$lib/state';
import { store } from '$lib/store';
import { modelName } from '$lib/tutor';
import { DEFAULT_PHRASE, phraseProblem } from './phrase';
import { DEPLOY, RECOVERY, SEARCH, TUTOR } from './steps';

export type TutorState = 'works' | 'failed' | 'untested';

const TUTOR_WORDS: Record<TutorState, string> = {
  works: 'tested',
  failed: 'test failed',
  untested: 'not tested',
};

/** The tutor that a setup made anew offers. */
const OFFERED = { agent: 'claude', model: 'opus' };

/** The choices of a first start. The tutor and the phrase are stored only at deploy. */
export class Setup {
  step = $state(TUTOR);
  agent = $state(OFFERED.agent);
  model = $state(OFFERED.model);
  customCommand = $state('');
  phrase = $state(DEFAULT_PHRASE);
  /** The escape phrase that a profile restored before the setup brought, which stands as the one
   * offered; empty where none was restored. */
  restoredPhrase = $state('');
  /** The last connection test, and the choice it was made for. */
  tested = $state.raw<{ choice: string; passed: boolean } | null>(null);
  repeat = $state('');

  readonly runners = new Reading<RunnerInfo[]>();
  readonly search = new Reading<SearchSettingsView>();
  /** How the last test search of these settings ended, or null before one. */
  searchVerdict = $state<boolean | null>(null);
  readonly recovery = new Reading<RecoveryStatus>();
  readonly deployment = new Action();

  readonly phraseProblem = $derived(phraseProblem(this.phrase, this.repeat));
  /** Whether the choices differ from what a setup made anew offers: none is stored before the
   * deploy, so a page made anew would lose them. */
  readonly unsaved = $derived(
    this.agent !== OFFERED.agent ||
      this.model !== OFFERED.model ||
      this.customCommand !== '' ||
      this.phrase !== (this.restoredPhrase || DEFAULT_PHRASE) ||
      this.repeat !== '',
  );
  readonly blocked = $derived(this.step === RECOVERY && this.phraseProblem !== '');

  get #choice(): string {
    return JSON.stringify([
      this.agent,
      this.model,
      this.agent === 'custom' ? this.customCommand : '',
    ]);
  }

  /** Whether the tutor, as chosen now, passed its test, failed it, or has not been tested. */
  get tutorState(): TutorState {
    if (this.tested?.choice !== this.#choice) return 'untested';
    return this.tested.passed ? 'works' : 'failed';
  }

  noteTest(passed: boolean): void {
    this.tested = { choice: this.#choice, passed };
  }

  /**
   * The classes already on this desk, which only a restore brings before the setup: they wait for
   * the tutor chosen here, whatever tutor the archive named.
   */
  get restoredClasses(): string[] {
    const programs = store.state?.classroom_programs ?? [];
    return programs.filter(({ accepted_path }) => accepted_path).map(({ label }) => label);
  }

  get tutorLabel(): string {
    return this.runners.value?.find(({ provider }) => provider === this.agent)?.label ?? this.agent;
  }

  get searchName(): string {
    return this.search.value ? PROVIDER_NAMES[this.search.value.provider] : '…';
  }

  /** What was chosen at each step, in a few words. */
  get summaries(): string[] {
    const searching = this.search.value && this.search.value.provider !== 'none';
    return [
      `${this.tutorLabel} · ${modelName(this.model)} · ${TUTOR_WORDS[this.tutorState]}`,
      searching
        ? `${this.searchName} · ${searchState(this.search.value, this.searchVerdict).word}`
        : this.searchName,
      this.phraseProblem ? 'phrase pending' : 'phrase confirmed',
      'ready',
    ];
  }

  goTo(step: number): void {
    if (step > this.step && this.blocked) {
      this.deployment.error = this.phraseProblem;
      return;
    }
    this.deployment.error = '';
    this.step = clamp(step, TUTOR, DEPLOY);
    if (this.step >= SEARCH) void this.search.load(() => call('get_search_settings'));
    if (this.step >= RECOVERY) {
      void this.recovery.load(() => call('recovery_status'));
      void this.#offerRestoredPhrase();
    }
  }

  /** A desk that holds a phrase before its setup has it from a restore: that one is offered. */
  async #offerRestoredPhrase(): Promise<void> {
    const stored = (await call('get_escape_phrase').catch(() => '')).trim();
    if (!stored || stored === this.restoredPhrase) return;
    // A phrase that the learner typed is theirs; only the one offered before gives way.
    if (this.phrase === DEFAULT_PHRASE || this.phrase === this.restoredPhrase) this.phrase = stored;
    this.restoredPhrase = stored;
  }

  async deploy(): Promise<void> {
    await this.deployment.run(async () => {
      if (this.agent === 'custom') {
        const { custom_command } = await call('get_runner_configuration', { runner: 'custom' });
        this.customCommand = custom_command;
      }
      await call('complete_setup', {
        input: {
          escape_phrase: this.phrase.trim(),
          kiosk_level: 'advisory',
          model: this.model,
          agent: this.agent,
          custom_agent_bin: this.customCommand,
        },
      });
      await store.refresh();
    });
  }
}

import { call, errorText, listen, type Events, type Reply } from '$lib/api';
import type {
  ActiveClassroomSessionView,
  AppStateView,
  ClassroomProgramView,
  CourseDefinition,
  EngineeringLessonView,
  LanguageLessonView,
  ProgressEntry,
  UpdateInfo,
} from '$lib/api/generated';
import { formatTimeWithSeconds } from '$lib/format';
import { followDesk } from '$lib/lesson/typed-copy';
import { profileRestored, sessionPreferences } from '$lib/state';
import { SvelteMap } from 'svelte/reactivity';
import { awaitsLesson, waitingStudyTime } from './sessions';
import {
  SETTINGS_TAB_KEY,
  type ClassRequest,
  type Destination,
  type LessonDock,
  type Notice,
  type OpenVideo,
  type Preparation,
  type Screen,
} from './types';

type OpenedLesson = Reply<'start_classroom_session'>;

declare global {
  interface Window {
    /** The main window's first state and catalogue, asked for by the start page. */
    deskFirstState?: Promise<[AppStateView, CourseDefinition[]]>;
  }
}

const NOTICE_MS = 10_000;
/** An error line is read for longer than a notice, then goes of itself. */
const ERROR_MS = 30_000;
/** How often a toast that is due while the learner still reads it asks again. */
const READ_AGAIN_MS = 1_000;
const KEPT_LOG_LINES = 50;

/** What the screens of the main window share. They meet here, and never call each other. */
export class Store {
  /** The application state as it was last read. */
  state = $state.raw<AppStateView | null>(null);
  /** The catalogue by course id. A course that leaves it stays here, for its past lessons. */
  readonly courses = new SvelteMap<string, CourseDefinition>();

  screen = $state<Screen>('loading');
  destination = $state<Destination>('today');
  /** The class and tab on which the Classes screen opens. */
  classSelection = $state<string | null>(null);
  classTab = $state('overview');
  classRequest = $state.raw<ClassRequest | null>(null);
  /** What the class builder is open on: "new", a class's id, or nothing. */
  builder = $state<string | null>(null);
  /** An entry that the Progress screen opens once, and then clears. */
  progressRequest = $state.raw<ProgressEntry | null>(null);

  /** The lesson whose video studio is open. */
  video = $state.raw<OpenVideo | null>(null);

  languageLesson = $state.raw<LanguageLessonView | null>(null);
  engineeringLesson = $state.raw<EngineeringLessonView | null>(null);
  preparingClass = $state.raw<Preparation | null>(null);
  /** The newest lines of agent output, each after its time of arrival. */
  genLog = $state.raw<string[]>([]);

  /** A newer version of the desk, when one is known. */
  update = $state.raw<UpdateInfo | null>(null);

  notice = $state.raw<Notice | null>(null);

  #error = $state('');
  #refreshRequest = 0;
  /** A restore has landed, and the screens hear of it once the desk's state is read again. */
  #restoreLanded = false;
  #refreshFailure = '';
  #noticeTimer?: ReturnType<typeof setTimeout>;
  #errorTimer?: ReturnType<typeof setTimeout>;
  /** The error line waits for the learner to dismiss it. */
  #lasting = false;
  /** Whether the learner points at the toasts or has the focus in them, as the strip tells. */
  #reading: () => boolean = () => false;
  #focusFollowed: string | null = null;
  #dockRequest: { sessionId: string; dock: LessonDock } | null = null;
  /** The preparation whose lesson the learner discarded while it was being written. */
  #discarded: Preparation | null = null;
  /** Ends the wait of a preparation's start once its lesson is discarded. */
  readonly #stopWaiting = new WeakMap<Preparation, () => void>();

  /**
   * The window's one error line. It goes when it is cleared or replaced, when its cause is mended
   * (`mend`), or after a while; the loading screen, which has nothing else to show, keeps it.
   */
  get error(): string {
    return this.#error;
  }

  set error(text: string) {
    this.#error = text;
    this.#lasting = false;
    clearTimeout(this.#errorTimer);
    this.#errorTimer = text ? setTimeout(() => this.#expireError(), ERROR_MS) : undefined;
  }

  /** An error line about the learner's work that is not saved: it goes only when dismissed. */
  lastingError(text: string): void {
    this.error = text;
    clearTimeout(this.#errorTimer);
    this.#errorTimer = undefined;
    this.#lasting = text !== '';
  }

  /** Clears the error line if it still says `text`, whose cause is now mended. */
  mend(text: string): void {
    if (text && this.#error === text) this.error = '';
  }

  /**
   * Lets the strip say whether the learner reads it. A toast that is due stays while it does, and
   * goes once it does not, however the pointer or the focus left it.
   */
  watchToasts(reading: () => boolean): () => void {
    this.#reading = reading;
    return () => {
      if (this.#reading === reading) this.#reading = () => false;
    };
  }

  /** The learner has stopped reading the toasts: they go after a while. */
  releaseToasts(): void {
    if (this.#error && !this.#lasting) this.error = this.#error;
    if (this.notice) this.#armNotice();
  }

  #expireError(): void {
    if (this.screen === 'loading') this.#errorTimer = undefined;
    else if (this.#reading())
      this.#errorTimer = setTimeout(() => this.#expireError(), READ_AGAIN_MS);
    else this.error = '';
  }

  #armNotice(wait = NOTICE_MS): void {
    clearTimeout(this.#noticeTimer);
    this.#noticeTimer = setTimeout(() => {
      if (this.#reading()) this.#armNotice(READ_AGAIN_MS);
      else this.notice = null;
    }, wait);
  }

  get locked(): boolean {
    return this.state?.focus?.locked ?? false;
  }

  isFocusLocked(sessionId: string): boolean {
    return this.locked && this.state?.focus?.session_id === sessionId;
  }

  /** The course id of another class whose session holds the desk, with or without the lock. */
  heldByOtherClass(subjectId: string): string | null {
    const holder = this.state?.focus?.course_id ?? null;
    return holder === subjectId ? null : holder;
  }

  program(subjectId: string): ClassroomProgramView | undefined {
    return this.state?.classroom_programs.find((each) => each.subject_id === subjectId);
  }

  #settleShown!: () => void;
  /** Settles when the window has been shown in place of the splash screen, or failed to be. */
  readonly shown = new Promise<void>((settle) => (this.#settleShown = settle));

  /** `opening` is the desk's screen that the window was left on, when its page is made anew. */
  async init(opening: Destination | null = null): Promise<void> {
    if (opening) this.destination = opening;
    await this.refresh();
    await call('mark_frontend_ready').catch(() => {});
    this.#settleShown();
    for (const news of ['classroom:owed', 'alarm:state'] as const) {
      await listen(news, () => void this.refresh());
    }
    // The recovery console and its valve release the desk from outside this window.
    await listen('classroom:state', (news) => {
      const { escaped, restored } = (news ?? {}) as { escaped?: boolean; restored?: boolean };
      if (restored === true) this.#restoreLanded = true;
      void (escaped === true ? this.escaped() : this.refresh());
    });
    await listen('preparation:state', (event) => this.#followPreparation(event));
    await listen('tray:start', ({ course_id, occurrence_id }) => {
      this.navigate('today');
      void this.startClass(course_id, null, false, occurrence_id);
    });
    await listen('tray:open', (destination) => {
      if (destination === 'settings') this.navigate('settings');
    });
    await listen('gen:log', (line) => this.#log(line));
    await listen('update:available', (update) => (this.update = update));
    void call('get_update_status')
      .then(({ available }) => (this.update = available ?? null))
      .catch(() => {});
    // The ready report re-arms the lock of an interrupted session, when nobody listens yet.
    await this.refresh();
  }

  /** Never throws: a failure becomes the error line. */
  async refresh(): Promise<void> {
    const request = ++this.#refreshRequest;
    try {
      const asked = window.deskFirstState;
      window.deskFirstState = undefined;
      const [state, catalogue] = await (asked ??
        Promise.all([call('get_app_state'), call('get_catalog').catch(() => [])]));
      if (request !== this.#refreshRequest) return;
      for (const course of catalogue) this.courses.set(course.id, course);
      this.state = state;
      followDesk(
        state,
        [this.engineeringLesson, this.languageLesson].filter((each) => !!each),
      );
      this.mend(this.#refreshFailure);
      this.#route(state);
      this.#followFocus(state);
      if (this.#restoreLanded) {
        this.#restoreLanded = false;
        profileRestored();
      }
    } catch (failure) {
      if (request === this.#refreshRequest) this.error = this.#refreshFailure = errorText(failure);
    }
  }

  navigate(destination: Destination): void {
    if (this.locked) return;
    this.destination = destination;
    this.#showDesk();
  }

  openClass(id: string | null = null, tab = 'overview'): void {
    this.classSelection = id;
    this.classTab = tab;
    if (id !== null) this.classRequest = { id, tab, at: Date.now() };
    this.navigate('classes');
  }

  /** Opens the class builder on a class of the learner's own, or on a new one. */
  openBuilder(id: string): void {
    this.builder = id;
    this.navigate('classes');
  }

  openSettings(tab: string): void {
    if (this.locked) return;
    sessionPreferences.set(SETTINGS_TAB_KEY, tab);
    if (this.screen === 'video') this.video = null;
    if (this.screen === 'classroom' && this.engineeringLesson?.status !== 'in_progress') {
      this.engineeringLesson = null;
    }
    this.navigate('settings');
  }

  /** Opens the video studio on a lesson's video; "back" returns to the screen it came from. */
  openVideo(sessionId: string, title: string): void {
    if (this.locked) return;
    const from = this.screen === 'video' ? (this.video?.from ?? 'idle') : this.screen;
    this.video = { sessionId, title, from };
    this.screen = 'video';
  }

  async closeVideo(): Promise<void> {
    const from = this.video?.from ?? 'idle';
    const lesson = this.engineeringLesson;
    if (from !== 'classroom' || !lesson) {
      this.video = null;
      return this.#showDesk();
    }
    // The lesson was finished on its screen after the store last read it. Its screen reads what
    // it is given once, so it comes back only when the lesson has been read as it is now.
    const read = await this.revisitLesson(lesson.session_id);
    this.video = null;
    if (!read) this.screen = 'classroom';
  }

  /** Shows a file the desk wrote in the file manager; one that cannot be shown says where it is. */
  showFile(path: string): void {
    void call('reveal_export', { path }).catch((failure) => (this.error = errorText(failure)));
  }

  notify(message: string, action?: Notice['action']): void {
    this.notice = { message, action };
    this.#armNotice();
  }

  async startClass(
    subjectId: string,
    slotId: number | null = null,
    revisit = false,
    occurrenceId: string | null = null,
  ): Promise<void> {
    if (this.preparingClass) return;
    const preparation = this.#markPreparing(subjectId);
    this.error = '';
    const starting = call('start_classroom_session', { subjectId, slotId, revisit, occurrenceId });
    await this.#open(this.#untilDiscarded(preparation, starting));
    // A discarded call may end after the learner started the class again: that one stays shown.
    if (this.preparingClass === preparation) this.preparingClass = null;
  }

  /**
   * The start's reply, or null as soon as its lesson is discarded: the call itself ends only once
   * the tutor has wound up, and the buttons that wait for the start must not wait for that.
   */
  #untilDiscarded(
    preparation: Preparation,
    starting: Promise<OpenedLesson>,
  ): Promise<OpenedLesson | null> {
    const discarded = Promise.withResolvers<null>();
    this.#stopWaiting.set(preparation, () => discarded.resolve(null));
    // The learner who discarded the lesson has been told already, by the lesson going away.
    const answered = starting.catch((failure) => {
      if (this.#discarded === preparation) return null;
      throw failure;
    });
    return Promise.race([answered, discarded.promise]);
  }

  /** The class's unprepared session, which a preparation may be writing a lesson for now. */
  unpreparedSession(subjectId: string): ActiveClassroomSessionView | undefined {
    return this.state?.active_classroom_sessions.find(
      (each) => each.subject_id === subjectId && awaitsLesson(each),
    );
  }

  /** Skips the class's unprepared session, which ends its preparation and its tutor's call. */
  async discardLesson(subjectId: string, sessionId: string): Promise<void> {
    const preparation = this.preparingClass?.subjectId === subjectId ? this.preparingClass : null;
    this.#discarded = preparation;
    await call('skip_class_lesson', { sessionId });
    if (preparation) this.#stopWaiting.get(preparation)?.();
    if (preparation && this.preparingClass === preparation) this.preparingClass = null;
    await this.refresh();
  }

  async startReview(subjectId: string, occurrenceId: string | null = null): Promise<void> {
    if (this.preparingClass) return;
    this.error = '';
    await this.#open(call('start_class_review', { subjectId, occurrenceId }));
  }

  /** `wanted` says, when the reply comes, whether it is still to be acted on. */
  async resumeClass(subjectId: string, wanted = () => true): Promise<void> {
    const resuming = call('resume_classroom_session', { subjectId });
    await this.#open(
      resuming.then((opened) => (wanted() ? opened : null)),
      () => this.refresh(),
    );
  }

  /** The learner's "Resume": a session that was never opened is started, the others resumed. */
  async continueClass(subjectId: string): Promise<void> {
    const { active_classroom_sessions: sessions = [], classroom_slots = [] } = this.state ?? {};
    const session = sessions.find((each) => each.subject_id === subjectId);
    const slot = session && waitingStudyTime(session, classroom_slots);
    const unopened = slot || (session && awaitsLesson(session));
    if (!unopened || this.preparingClass) return this.resumeClass(subjectId);
    const revisit = this.program(subjectId)?.completed;
    return this.startClass(subjectId, slot?.id, revisit, slot?.occurrence_id);
  }

  /** Opens a finished lesson to be read again, and says whether it could. */
  async revisitLesson(sessionId: string, dock: LessonDock | null = null): Promise<boolean> {
    this.error = '';
    this.#dockRequest = dock && { sessionId, dock };
    return this.#open(call('open_past_lesson', { sessionId }), () => {
      this.error = 'This lesson is no longer in the desk.';
    });
  }

  /** The dock that another screen asked this session's lesson to open with, taken once. */
  takeDockRequest(sessionId: string): LessonDock | null {
    const request = this.#dockRequest;
    this.#dockRequest = null;
    return request?.sessionId === sessionId ? request.dock : null;
  }

  showLesson(opened: OpenedLesson): void {
    if (opened.kind === 'language') {
      this.languageLesson = opened.lesson;
      this.screen = 'language';
    } else {
      this.engineeringLesson = opened.lesson;
      this.screen = 'classroom';
    }
    void this.refresh();
  }

  /** Closes the lesson, of either kind. */
  async finishClass(): Promise<void> {
    this.#closeLessons();
    this.#showDesk();
    await this.refresh();
  }

  /** A way out has released the desk: the phrase here, or the recovery console or its valve. */
  async escaped(): Promise<void> {
    if (this.#inLesson()) {
      this.#closeLessons();
      this.screen = 'idle';
    }
    this.#focusFollowed = null;
    await this.refresh();
  }

  async #open(reply: Promise<OpenedLesson | null>, otherwise?: () => unknown): Promise<boolean> {
    try {
      const opened = await reply;
      if (opened) this.showLesson(opened);
      else await otherwise?.();
      return opened !== null;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    }
  }

  #inLesson(): boolean {
    return this.screen === 'classroom' || this.screen === 'language';
  }

  #closeLessons(): void {
    this.languageLesson = null;
    this.engineeringLesson = null;
  }

  #showDesk(): void {
    this.screen = this.destination === 'progress' ? 'dashboard' : 'idle';
  }

  #route({ onboarded }: AppStateView): void {
    if (!onboarded) this.screen = 'setup';
    else if (this.screen === 'loading' || this.screen === 'setup') this.#showDesk();
  }

  /**
   * A locked session always comes back on screen. It is resumed once for each lock, and its lesson
   * is shown only while that lock is still the one followed: an escape, or any later state without
   * it, drops a reply that comes after.
   */
  #followFocus({ focus }: AppStateView): void {
    if (!focus?.locked) {
      this.#focusFollowed = null;
      return;
    }
    const isLanguage = this.languageLesson?.session_id === focus.session_id;
    if (isLanguage || this.engineeringLesson?.session_id === focus.session_id) {
      if (!this.#inLesson()) this.screen = isLanguage ? 'language' : 'classroom';
    } else if (this.#focusFollowed !== focus.session_id) {
      const followed = (this.#focusFollowed = focus.session_id);
      void this.resumeClass(focus.course_id, () => this.#focusFollowed === followed);
    }
  }

  #followPreparation({ phase, course_id, error }: Events['preparation:state']): void {
    if (phase === 'started') {
      if (!this.preparingClass) this.#markPreparing(course_id);
    } else if (this.preparingClass?.subjectId === course_id) {
      this.preparingClass = null;
      if (phase === 'failed' && error) this.error = error;
    }
    void this.refresh();
  }

  #markPreparing(subjectId: string): Preparation {
    const { label = subjectId, agent = '', model = '' } = this.program(subjectId) ?? {};
    const preparation = { subjectId, label, agent, model, startedAt: Date.now() };
    this.preparingClass = preparation;
    this.genLog = [];
    return preparation;
  }

  #log(line: string): void {
    const stamped = `${formatTimeWithSeconds(Date.now())}  ${line}`;
    this.genLog = [...this.genLog, stamped].slice(-KEPT_LOG_LINES);
  }
}

export const store = new Store();

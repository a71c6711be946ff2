export type Screen =
  'loading' | 'setup' | 'idle' | 'dashboard' | 'language' | 'classroom' | 'video';

/** What a lesson screen can show at the foot of its reading. */
export type LessonDock = 'listen' | 'watch';

export type Destination = 'today' | 'classes' | 'progress' | 'logs' | 'settings';

/** In session storage: the tab on which Settings opens next. */
export const SETTINGS_TAB_KEY = 'vellacord-settings-tab';

export interface ClassRequest {
  id: string;
  tab: string;
  /** Epoch milliseconds, so that two equal requests differ. */
  at: number;
}

export interface Notice {
  message: string;
  action?: { label: string; run: () => void };
}

/** The lesson that a tutor is writing. */
export interface Preparation {
  subjectId: string;
  label: string;
  agent: string;
  model: string;
  /** Epoch milliseconds. */
  startedAt: number;
}

/** The lesson whose video studio is open, and the screen to go back to. */
export interface OpenVideo {
  sessionId: string;
  title: string;
  from: Screen;
}

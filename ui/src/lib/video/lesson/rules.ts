// Where a lesson's video stands, as its keys, its watch dock and its player show it.
import type { VideoSummary } from '$lib/api/generated';
import { takeBadge, type StatusBadge } from '../status';
import { words } from '../words';

type Take = Pick<
  VideoSummary,
  'id' | 'video_id' | 'take_no' | 'status' | 'stage' | 'tier' | 'voiced' | 'updated_at'
> &
  Partial<Pick<VideoSummary, 'discarded' | 'stop_kind' | 'stop_detail'>>;

export function isDiscardedTake(take: Take): boolean {
  return (
    take.discarded === true || (take.stop_kind === 'learner' && take.stop_detail === 'Discarded.')
  );
}

/** The newest-first takes without those of any video that has a discarded take. */
function keptTakes<T extends Take>(videos: readonly T[]): T[] {
  const discarded = new Set(videos.filter(isDiscardedTake).map(({ video_id }) => video_id));
  return videos.filter(({ video_id }) => !discarded.has(video_id));
}

/** The take the lesson's key and the studio show. */
export function currentTake<T extends Take>(videos: readonly T[]): T | null {
  return keptTakes(videos)[0] ?? null;
}

/** The newest finished take that can be watched. */
export function watchableTake<T extends Take>(videos: readonly T[]): T | null {
  return keptTakes(videos).find(({ status }) => status === 'done') ?? null;
}

export interface LessonFacts {
  kind: 'engineering' | 'language';
  finished: boolean;
  /** The lesson belongs to the study-session runtime. */
  study: boolean;
  review?: boolean;
}

/** What a lesson's video keys are told of it, in the toolbar or on a card of the record. */
export interface LessonKeyProps extends LessonFacts {
  sessionId: string;
  title: string;
  variant?: 'toolbar' | 'card';
}

/** Only a finished engineering lesson of the study runtime reads its videos. */
export function readsVideos(lesson: LessonFacts): boolean {
  return lesson.finished && !lesson.review && lesson.kind === 'engineering' && lesson.study;
}

export interface KeyState {
  show: boolean;
  enabled: boolean;
  label: string;
  reason: string | null;
  /** The reason comes with a way to the usage settings. */
  settings: boolean;
  take: Take | null;
  badge: StatusBadge | null;
}

export function videoKeyState(
  lesson: LessonFacts,
  locked: boolean,
  videos: readonly Take[] | undefined,
  canMake: boolean | null,
): KeyState {
  const state: KeyState = {
    show: false,
    enabled: false,
    label: words.entryMake,
    reason: null,
    settings: false,
    take: null,
    badge: null,
  };
  if (!lesson.finished || lesson.review) return state;
  if (lesson.kind === 'language') return { ...state, show: true, reason: words.entryLanguage };
  if (!lesson.study) return state;
  const take = currentTake(videos ?? []);
  const badge = take && takeBadge(take);
  const shown = {
    ...state,
    show: true,
    take,
    badge,
    label: badge ? `video: ${badge.text}` : words.entryMake,
  };
  if (locked) return { ...shown, reason: words.locked };
  if (!take && canMake === false) {
    return { ...shown, reason: words.entryNoRunner, settings: true };
  }
  return { ...shown, enabled: true };
}

export interface WatchVideo {
  take: { session_id: string; id: string };
  file: 'out/final.mp4';
  poster: 'out/poster.jpg';
  version: string;
}

export interface WatchState {
  show: boolean;
  enabled: boolean;
  reason: string | null;
  take: Take | null;
  video: WatchVideo | null;
}

export function watchState(
  lesson: LessonFacts,
  sessionId: string,
  locked: boolean,
  videos: readonly Take[],
): WatchState {
  const take = readsVideos(lesson) ? watchableTake(videos) : null;
  if (!take) return { show: false, enabled: false, reason: null, take: null, video: null };
  return {
    show: true,
    enabled: !locked,
    reason: locked ? words.watchLocked : null,
    take,
    video: {
      take: { session_id: sessionId, id: take.id },
      file: 'out/final.mp4',
      poster: 'out/poster.jpg',
      version: take.updated_at,
    },
  };
}

export type Dock = 'listen' | 'watch' | null;

export interface DockState {
  dock: Dock;
  expanded: boolean;
}

/** A dock key opens its dock, or closes it when it is the one open. */
export function pressDock({ dock, expanded }: DockState, pressed: 'listen' | 'watch'): DockState {
  const next = dock === pressed ? null : pressed;
  return { dock: next, expanded: next === 'watch' && expanded };
}

/** Closing a dock from inside leaves another open dock alone; closing the watch dock folds it. */
export function closeDock(state: DockState, closing: 'listen' | 'watch'): DockState {
  return {
    dock: state.dock === closing ? null : state.dock,
    expanded: closing === 'watch' ? false : state.expanded,
  };
}

export type PlayerAction = 'play' | 'scrub' | 'expand' | 'fullscreen' | 'system';

export interface PlayerFacts {
  locked: boolean;
  /** The video's address: undefined while it is being made, null when it cannot be. */
  url: string | null | undefined;
  failed: boolean;
  loaded: boolean;
}

/** Why the player may not do it now, or null when it may. */
export function playerRefusal(action: PlayerAction, facts: PlayerFacts): string | null {
  if (facts.locked) return words.watchLocked;
  if (action === 'system') return null;
  if (facts.failed || facts.url === null) return words.watchUnreadable;
  if (!facts.loaded && action !== 'expand') return words.watchLoading;
  return null;
}

const SEEK_STEPS: Record<string, number> = {
  ArrowLeft: -5,
  ArrowDown: -5,
  ArrowRight: 5,
  ArrowUp: 5,
  PageDown: -30,
  PageUp: 30,
};

/** Where a key on the position slider moves the video to, or null for a key it leaves alone. */
export function seekByKey(key: string, time: number, duration: number): number | null {
  if (!(duration > 0)) return null;
  let target: number;
  if (key === 'Home') target = 0;
  else if (key === 'End') target = duration;
  else if (key in SEEK_STEPS) target = time + (SEEK_STEPS[key] ?? 0);
  else return null;
  return Math.min(Math.max(target, 0), duration);
}

export function clockOf(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds) || seconds < 0) {
    return 'unknown';
  }
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

/** "0:12", or "0:12 / 1:35" once the duration is known. */
export function timeText(time: number | null | undefined, duration?: number | null): string {
  const now = clockOf(time);
  return duration && duration > 0 ? `${now} / ${clockOf(duration)}` : now;
}

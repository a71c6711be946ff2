import { call, subscribe } from '$lib/api';
import type { VideoEligibility, VideoSummary } from '$lib/api/generated';

/** One lesson's takes, newest first, read again whenever one of them changes. */
class LessonVideos {
  /** Undefined until the first read has answered; a failed read is an empty list. */
  videos = $state.raw<VideoSummary[] | undefined>();
  users = 0;
  #newest = 0;
  #closed = false;
  readonly #stop: () => void;

  constructor(readonly sessionId: string) {
    this.#stop = subscribe('video:changed', ({ session_id }) => {
      if (session_id === sessionId) void this.read();
    });
    void this.read();
  }

  async read(): Promise<void> {
    if (this.#closed) return;
    const request = ++this.#newest;
    let videos: VideoSummary[];
    try {
      videos = await call('list_lesson_videos', { sessionId: this.sessionId });
    } catch {
      videos = [];
    }
    if (!this.#closed && request === this.#newest) this.videos = videos;
  }

  close(): void {
    this.#closed = true;
    this.#stop();
  }
}

// Nothing draws from the map itself: each list is reactive on its own.
// eslint-disable-next-line svelte/prefer-svelte-reactivity
const lists = new Map<string, LessonVideos>();

export interface VideosHandle {
  readonly videos: VideoSummary[] | undefined;
  /** Lets go of the list; the last user to let go closes it. Acts once. */
  release(): void;
}

/** A handle on the lesson's shared list of takes. */
export function holdLessonVideos(sessionId: string): VideosHandle {
  let list = lists.get(sessionId);
  if (!list) {
    list = new LessonVideos(sessionId);
    lists.set(sessionId, list);
  }
  list.users++;
  const held = list;
  let released = false;
  return {
    get videos() {
      return held.videos;
    },
    release() {
      if (released) return;
      released = true;
      if (--held.users > 0) return;
      held.close();
      if (lists.get(sessionId) === held) lists.delete(sessionId);
    },
  };
}

const ELIGIBILITY_MAX_AGE_MS = 60_000;
let eligibility: { at: number; answer: Promise<VideoEligibility[] | null> } | null = null;

/** Which runners may make videos, read at most once a minute; null when the read failed. */
export function videoEligibility(
  maxAgeMs = ELIGIBILITY_MAX_AGE_MS,
  now = Date.now(),
): Promise<VideoEligibility[] | null> {
  if (!eligibility || now - eligibility.at > maxAgeMs) {
    eligibility = {
      at: now,
      answer: call('get_video_eligibility', { force: false }).catch(() => null),
    };
  }
  return eligibility.answer;
}

/** Whether Claude Code or Codex may make videos; null while that is unknown. */
export function runnerCanMakeVideos(
  list: readonly Pick<VideoEligibility, 'runner' | 'eligible'>[] | null | undefined,
): boolean | null {
  if (!list) return null;
  return list.some(
    ({ runner, eligible }) => eligible && (runner === 'claude-cli' || runner === 'codex-cli'),
  );
}

import type { VideoEligibility, VideoSummary } from '$lib/api/generated';
import { readsVideos, type LessonFacts } from './rules';
import { holdLessonVideos, videoEligibility } from './videos.svelte';

/**
 * For a component on a lesson: its takes and, when asked, the runners' eligibility, held while
 * the lesson is one that has videos. Call `follow` from an effect; it returns the release.
 */
export class LessonVideoFeed {
  #handle = $state.raw<ReturnType<typeof holdLessonVideos> | null>(null);
  eligibility = $state.raw<VideoEligibility[] | null>(null);

  get videos(): VideoSummary[] | undefined {
    return this.#handle?.videos;
  }

  follow(sessionId: string, lesson: LessonFacts, withEligibility: boolean): () => void {
    if (!readsVideos(lesson)) return () => {};
    const handle = holdLessonVideos(sessionId);
    this.#handle = handle;
    let gone = false;
    if (withEligibility) {
      void videoEligibility().then((answer) => {
        if (!gone) this.eligibility = answer;
      });
    }
    return () => {
      gone = true;
      handle.release();
      if (this.#handle === handle) this.#handle = null;
    };
  }
}

// What the takes of a lesson's video read of its settings and brief.
import type { Brief, Choices, TierTarget, VideoSettings, VideoTier } from '$lib/api/generated';

export interface VideoState {
  settings: VideoSettings;
  brief(sessionId: string, choices: Choices): Brief;
  target(tier: VideoTier): TierTarget;
  /** The highest dollar cap a take of the tier may have. */
  cap(tier: VideoTier): number;
}

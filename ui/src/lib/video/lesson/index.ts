export * from './rules';
export { transcriptOf, type TranscriptEntry } from './transcript';
export { holdLessonVideos, runnerCanMakeVideos, videoEligibility } from './videos.svelte';
export type { VideosHandle } from './videos.svelte';

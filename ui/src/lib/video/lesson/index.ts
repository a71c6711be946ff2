export * from './rules';
export { transcriptOf, type TranscriptEntry } from './transcript';
export { holdLessonVideos, runnerCanMakeVideos, videoEligibility } from './videos.svelte';
export type { VideosHandle } from './videos.svelte';
export { lockSilence, silencedWhileLocked } from './silence.svelte';
export { default as ScriptText } from './ScriptText.svelte';
export { default as VideoKey } from './VideoKey.svelte';
export { default as WatchDock } from './WatchDock.svelte';
export { default as WatchKey } from './WatchKey.svelte';

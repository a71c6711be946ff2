export { default as VideoLessonsCard } from './VideoLessonsCard.svelte';
export { default as VideoSettingsPanel } from './VideoSettingsPanel.svelte';

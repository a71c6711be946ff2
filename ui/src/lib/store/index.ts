export { awaitsLesson } from './sessions';
export { Store, store } from './store.svelte';
export type { Destination, LessonDock, Notice, OpenVideo, Preparation, Screen } from './types';
export { SETTINGS_TAB_KEY } from './types';

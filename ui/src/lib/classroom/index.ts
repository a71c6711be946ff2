export { default as ClassroomScreen } from './ClassroomScreen.svelte';

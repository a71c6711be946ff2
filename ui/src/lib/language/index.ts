export { default as LanguageScreen } from './LanguageScreen.svelte';

export { default as PracticeBank } from './PracticeBank.svelte';

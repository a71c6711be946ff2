export { default as ClassBuilder } from './ClassBuilder.svelte';

export * from './confirm';
export { default as ConfirmControl } from './ConfirmControl.svelte';

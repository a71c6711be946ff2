export * from './confirm';
export { default as ConfirmControl } from './ConfirmControl.svelte';
export { default as VideoBrief } from './VideoBrief.svelte';

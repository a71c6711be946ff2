export { askConfirm, askDialog, askText } from './ask.svelte';
export { default as AskSheet } from './AskSheet.svelte';
export { default as DialogHost } from './DialogHost.svelte';
export { default as Modal } from './Modal.svelte';
export { trapFocus } from './trap-focus';

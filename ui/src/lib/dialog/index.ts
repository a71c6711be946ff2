export { askConfirm, askDialog, askText } from './ask.svelte';
export { default as AskSheet } from './AskSheet.svelte';
export { default as DialogHost } from './DialogHost.svelte';
export { default as InlineConfirm } from './InlineConfirm.svelte';
export { default as Modal } from './Modal.svelte';
export { startingChoice, startsOn, type Choice } from './starting-choice';
export { trapFocus } from './trap-focus';

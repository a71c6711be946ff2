export { sendDraft, storeDraft } from './draft.svelte';
export { default as ExerciseWorkspace } from './ExerciseWorkspace.svelte';
export { storeAnswers } from './practice.svelte';

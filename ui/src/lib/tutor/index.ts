export { KINDS } from './kinds';
export { default as ModelPicker } from './ModelPicker.svelte';
export { modelName, modelOnChoosing, RUNNER_DEFAULT } from './runners';
export { default as KeyringAsking } from './KeyringAsking.svelte';
export { default as SecretStoreName } from './SecretStoreName.svelte';
export { default as TutorPicker } from './TutorPicker.svelte';
export { confirmClearKey } from './clear-key';

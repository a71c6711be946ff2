export { default as CheckPane } from './CheckPane.svelte';
export { default as NoLesson } from './NoLesson.svelte';
export { HELD_WHILE_RECORDED, Sitting } from './sitting.svelte';
export { default as SittingShell } from './SittingShell.svelte';
export { TAUGHT_STAGES, REVIEW_STAGES } from './stages';

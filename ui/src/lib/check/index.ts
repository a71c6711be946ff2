export { default as QuestionList } from './QuestionList.svelte';
export { default as ResultCard } from './ResultCard.svelte';
export type { CheckResult, Question } from './types';

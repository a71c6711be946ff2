import type { Stage } from './work.svelte';

export interface StageStep {
  id: Stage;
  label: string;
  available: boolean;
  /** For a stage that ends in a deed rather than a place: whether it was done. Otherwise a stage
   * is done once the learner has gone past it. */
  finished?: boolean;
}

export type StageMinutes = Partial<Record<Stage, number>>;

/** Reading time is an estimate; the other stages are given their minutes. */
export function minutesText(stage: Stage, minutes: number): string {
  return `${stage === 'learn' || stage === 'recall' ? '~' : ''}${minutes} min`;
}

/** How far through its stages a lesson is, from 0 to 1. */
export function stageProgress(stages: readonly StageStep[], current: Stage): number {
  const index = stages.findIndex(({ id }) => id === current);
  return index > 0 ? index / (stages.length - 1) : 0;
}

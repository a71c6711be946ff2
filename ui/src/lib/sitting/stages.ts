import type { Stage, StageStep } from '$lib/lesson';

export const TAUGHT_STAGES = ['learn', 'practice', 'check', 'feedback'] as const;
export const REVIEW_STAGES = ['recall', 'check', 'feedback'] as const;

const LABELS: Record<Stage, string> = {
  recall: 'Recall',
  learn: 'Learn',
  practice: 'Practice',
  check: 'Check',
  feedback: 'Feedback',
};

/**
 * Feedback can be reached only once the check is marked. Practice is done when its work is, as
 * `practised` says, however far the learner has scrolled; without it, once passed.
 */
export function stageSteps(
  stages: readonly Stage[],
  marked: boolean,
  practised?: boolean,
): StageStep[] {
  return stages.map((id) => ({
    id,
    label: LABELS[id],
    available: id !== 'feedback' || marked,
    ...(id === 'practice' && practised !== undefined && { finished: practised }),
  }));
}

import { call } from '$lib/api';
import type { Production as Submitted } from '$lib/api/generated';
import type { LessonWork } from '$lib/lesson';

/** What the learner produces beside the check. */
export type Production = Required<Submitted>;

export const CONFIDENCE_SCALE = [
  { value: 1, label: '1 · Needed the script' },
  { value: 2, label: '2 · Many pauses' },
  { value: 3, label: '3 · Understandable with help' },
  { value: 4, label: '4 · Mostly clear' },
  { value: 5, label: '5 · Clear and independent' },
];

const USUAL_CONFIDENCE = 3;

/** Saved work is free-form, so a value of the wrong kind counts as unsaved. */
export function savedProduction(work: Record<string, unknown> = {}): Production {
  return {
    writing_response: typeof work.writing_response === 'string' ? work.writing_response : '',
    speaking_completed: work.speaking_completed === true,
    listened: work.listened === true,
    confidence:
      CONFIDENCE_SCALE.find(({ value }) => value === work.confidence)?.value ?? USUAL_CONFIDENCE,
  };
}

export function submitCheck(work: LessonWork, production: Production) {
  const { sessionId, answers } = work;
  if (work.study)
    return call('submit_class_language_check', { sessionId, ...work.round(), input: production });
  return call('submit_language_session', {
    input: { session_id: Number(sessionId), answers, ...production },
  });
}

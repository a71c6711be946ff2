// What an engineering lesson says, which differs between a taught lesson and a delayed review.
import type { EngineeringLessonView, EngineeringSessionResult } from '$lib/api/generated';
import type { CheckResult } from '$lib/check';
import type { Chip } from '$lib/lesson';

type Lesson = EngineeringLessonView;

export function headerWording(lesson: Lesson) {
  const length =
    lesson.kind === 'retrieval'
      ? `REVIEW · ${lesson.fresh_sample ? 'fresh' : 'repeated'} sample`
      : `${lesson.estimated_minutes} MIN`;
  return {
    route: `classroom/${lesson.subject_id}/${lesson.category}`,
    status: `${lesson.prompt_version} · ${lesson.agent_used}`,
    code: lesson.short_code,
    eyebrow: `${lesson.label} · ${length}`,
    chips: chipsOf(lesson),
    title: lesson.title,
    subtitle: `${lesson.concept_title} · ${lesson.category}`,
  };
}

function chipsOf({ status, level, research_note }: Lesson): Chip[] {
  const chips: Chip[] = [];
  if (status !== 'in_progress')
    chips.push({ label: status === 'skipped' ? 'skipped lesson' : 'finished lesson' });
  if (level === 'beginner') chips.push({ label: 'beginner', tone: 'good' });
  if (research_note) chips.push({ label: 'unverified sources', tone: 'accent' });
  return chips;
}

export function checkWording(lesson: Lesson) {
  const hint =
    lesson.status === 'in_progress'
      ? `Answer all ${lesson.questions.length} questions to record evidence.`
      : 'This lesson was skipped, so its check was never taken; nothing can be recorded for it now.';
  if (lesson.kind !== 'retrieval') {
    return {
      eyebrow: `RETRIEVAL GATE · ABOUT ${lesson.plan.check_minutes} MIN`,
      title: 'Prove the mechanism',
      text: 'Answer from the lesson’s mechanism and evidence. Your result updates only this class.',
      submitLabel: 'check and record evidence',
      hint,
    };
  }
  return {
    eyebrow: 'DELAYED RETRIEVAL',
    title: 'Retrieve it without the lesson',
    text: lesson.fresh_sample
      ? 'These samples were not shown in your last lesson on this topic. Your result updates this topic’s review interval.'
      : 'These are the same questions as your last lesson on this topic; a repeated sample is not proof of fresh transfer, so the result is recorded as a repeat.',
    submitLabel: 'check retention',
    hint,
  };
}

export function resultWording(outcome: EngineeringSessionResult): CheckResult {
  const { passed, score } = outcome;
  if (outcome.kind !== 'retrieval') {
    return {
      passed,
      score,
      headline: passed ? 'evidence recorded' : 'review due',
      message: 'Corrections remain visible above.',
    };
  }
  return {
    passed,
    score,
    headline: passed ? 'retention confirmed' : 'back to practice',
    message: outcome.fresh_sample
      ? 'A passed review lengthens this topic’s interval; a failed one returns it to practice.'
      : 'Recorded as a repeated sample: the interval is unchanged by this pass alone.',
  };
}

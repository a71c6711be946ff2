import type { LanguageCheckResult, LanguageLessonView } from '$lib/api/generated';
import type { CheckResult } from '$lib/check';

export function headerWording(lesson: LanguageLessonView) {
  return {
    route: `languages/${lesson.language}/${lesson.level.toLowerCase()}`,
    status: 'advisory practice · your study times stay as they are',
    code: lesson.language === 'german' ? 'DE' : 'IT',
    eyebrow: `${lesson.label} · CEFR ${lesson.level} · pass ${lesson.phase}`,
    title: lesson.title,
    subtitle: `${lesson.phase_label} · about ${lesson.estimated_minutes} minutes`,
  };
}

export function checkWording({ status, questions }: LanguageLessonView) {
  return {
    eyebrow: 'RETRIEVAL',
    title: 'Check what stuck',
    text: 'Answer from memory. Wrong answers return with a concrete explanation.',
    submitLabel: 'check answers and record practice',
    busyLabel: 'recording evidence…',
    hint:
      status === 'in_progress'
        ? `Answer all ${questions.length} checks to submit. Writing and speaking can be added now or strengthened in a later pass.`
        : 'This lesson was skipped, so its checks were never taken; nothing can be recorded for it now.',
  };
}

type Outcome = LanguageCheckResult & { requirement?: string | null };

export function resultWording(outcome: Outcome): CheckResult {
  const { passed, score, level_advanced_to: newLevel } = outcome;
  return {
    passed,
    score,
    headline: passed ? 'evidence recorded' : 'retrieval needs another pass',
    message: resultMessage(outcome),
    extra: newLevel ? `Level gate passed; now entering ${newLevel}.` : undefined,
  };
}

function resultMessage({ passed, current_level, requirement }: Outcome): string {
  if (passed)
    return `Progress remains at ${current_level} until every skill strand clears the level gate.`;
  return requirement
    ? `Not counted yet: ${requirement} Your answers and practice are kept; this scenario will return.`
    : 'This scenario will return. Review the explanations rather than memorising choice letters.';
}

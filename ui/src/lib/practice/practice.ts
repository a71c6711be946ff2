import type { PracticeReply, Question } from '$lib/api/generated';
import { webHost } from '$lib/classroom/web-host';
import type { Option } from '$lib/controls';

export type Picks = Record<string, string>;

/** The stage chosen for the next write: the class's current one, else the first. */
export function firstStage(view: PracticeReply, current?: string | null): string | null {
  if (current && view.per_stage.some((stage) => stage.stage === current)) return current;
  return view.per_stage[0]?.stage ?? null;
}

/** The stages to write questions for, each with how many it has to practise. */
export function stageChoices(view: PracticeReply): Option<string>[] {
  return view.per_stage.map((one) => ({
    value: one.stage,
    label: `${one.label} · ${one.count} to practise`,
  }));
}

/** What a writing brought, and, when it brought fewer than it asked for, what became of the rest. */
export function writtenLine(view: PracticeReply): string {
  const onHand = `${view.usable} practice questions on hand for this class.`;
  if (view.added >= view.asked) return onHand;
  const dropped = view.asked - view.added;
  return `${view.added} of the ${view.asked} asked for were added; ${dropped} dropped: ${view.dropped.join('; ')}. ${onHand}`;
}

export function stripLine(view: PracticeReply): string {
  if (view.usable === 0) {
    return 'None yet. The tutor writes eight cited questions on a stage at a time, from the class’s own sources, to try and read the answers to at will.';
  }
  const stages = view.per_stage
    .filter((stage) => stage.count > 0)
    .map((stage) => `${stage.label} ${stage.count}`)
    .join(' · ');
  return `${stages}. Extra questions to try and read the answers to; nothing here is graded.`;
}

export function checksBankNote(view: PracticeReply): string {
  const inside =
    view.checks_bank.source === 'none'
      ? 'none yet for this class'
      : `${view.checks_bank.source} · ${view.checks_bank.questions} questions`;
  return `The placement check and unit challenges draw on a separate bank you never see beforehand (${inside}).`;
}

export function filtered(view: PracticeReply, filter: string): Question[] {
  return filter === 'all'
    ? view.questions
    : view.questions.filter((question) => question.entry_point === filter);
}

export function score(questions: readonly Question[], picks: Picks): string {
  const answered = questions.filter((question) => picks[question.id] !== undefined);
  if (answered.length === 0) return 'pick an answer to see the key';
  const right = answered.filter((question) => picks[question.id] === question.answer).length;
  return `${right} of ${answered.length} right this sitting`;
}

export function verdict(question: Question, picked: string): string {
  return picked === question.answer ? 'Right.' : `Not quite: the key is ${question.answer}.`;
}

/** A question's source is a link only when it is a web address; anything else shows as text. */
export function sourceLink(source: string): string | null {
  return source !== '' && webHost(source) !== null ? source : null;
}

export function stageLabel(view: PracticeReply, stage: string): string {
  return view.per_stage.find((one) => one.stage === stage)?.label ?? stage;
}

// A round of "confirm or skip" questions, graded against the answers of the course's bank. The
// placement check and the unit challenges share it.
import type { CriterionResult, QuestionView, Response, Verdict } from '$lib/api/generated';
import { refuse } from './refuse';
import type { SeedBankQuestion } from './seed';

export interface Round {
  round_id: string;
  ordinal: number;
  revision: number;
  question_ids: string[];
  responses: Record<string, Response>;
  submitted: boolean;
}

export const STALE_ROUND =
  'These answers changed since they were read. Reload them, then answer again.';

export function newRound(id: string, ordinal: number, questions: SeedBankQuestion[]): Round {
  const responses: Record<string, Response> = {};
  for (const question of questions) responses[question.id] = { answer: '', status: 'draft' };
  return {
    round_id: id,
    ordinal,
    revision: 1,
    question_ids: questions.map((question) => question.id),
    responses,
    submitted: false,
  };
}

/** Saves one response and answers the round's revision, unchanged when nothing changed. */
export function saveResponse(
  round: Round,
  expectedRevision: number,
  question: SeedBankQuestion | undefined,
  response: Response,
): number {
  if (round.submitted) refuse('This round was submitted; its answers can no longer change.');
  if (expectedRevision !== round.revision) refuse(STALE_ROUND);
  if (!question || !round.question_ids.includes(question.id)) {
    refuse('That question is not part of this round.');
  }
  if (response.status === 'skipped' && response.answer !== '') {
    refuse('A skipped question carries no answer.');
  }
  if (response.answer !== '' && !question.choices.some((choice) => choice.id === response.answer)) {
    refuse("That answer is not one of the question's choices.");
  }
  const saved = round.responses[question.id];
  if (saved && saved.answer === response.answer && saved.status === response.status) {
    return round.revision;
  }
  round.responses[question.id] = { answer: response.answer, status: response.status };
  round.revision += 1;
  return round.revision;
}

export function submitRound(round: Round, expectedRevision: number): void {
  if (expectedRevision !== round.revision) refuse(STALE_ROUND);
  if (round.submitted) return;
  const open = round.question_ids.some(
    (id) => round.responses[id]?.status !== 'answered' && round.responses[id]?.status !== 'skipped',
  );
  if (open) refuse('confirm or skip every question');
  round.submitted = true;
  round.revision += 1;
}

export function questionView(question: SeedBankQuestion): QuestionView {
  return {
    id: question.id,
    label: question.label,
    prompt: question.prompt,
    choices: question.choices,
  };
}

function verdictOf(question: SeedBankQuestion, response: Response): Verdict {
  if (response.status !== 'answered') return 'unknown';
  return response.answer === question.answer ? 'passed' : 'needs_practice';
}

/**
 * Each criterion met in the submitted rounds, with its evidence. The newest answered evidence
 * decides, so a follow-up answered well settles a criterion the first round missed.
 */
export function grade(rounds: Round[], bank: SeedBankQuestion[]): CriterionResult[] {
  const results = new Map<string, CriterionResult>();
  for (const round of rounds) {
    if (!round.submitted) continue;
    for (const id of round.question_ids) {
      const question = bank.find((each) => each.id === id);
      const response = round.responses[id];
      if (!question || !response) continue;
      let result = results.get(question.criterion);
      if (!result) {
        result = {
          id: question.criterion,
          competency: question.competency,
          entry_point: question.entry_point,
          label: question.label,
          verdict: 'unknown',
          evidence: [],
        };
        results.set(question.criterion, result);
      }
      const verdict = verdictOf(question, response);
      result.evidence.push({
        question_id: id,
        response,
        verdict,
        explanation: question.explanation,
        expected_answer:
          question.choices.find((choice) => choice.id === question.answer)?.text ?? '',
      });
      if (verdict !== 'unknown') result.verdict = verdict;
    }
  }
  return [...results.values()];
}

/** Follow-up questions for the criteria not yet passed, at most `limit`, none asked before. */
export function followUps(
  criteria: CriterionResult[],
  bank: SeedBankQuestion[],
  asked: Set<string>,
  limit = 2,
): SeedBankQuestion[] {
  const open = new Set(criteria.filter((each) => each.verdict !== 'passed').map((each) => each.id));
  return bank
    .filter((question) => question.followup_for !== null && open.has(question.followup_for))
    .filter((question) => !asked.has(question.id))
    .slice(0, limit);
}

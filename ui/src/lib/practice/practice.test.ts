import { describe, expect, it, test } from 'vitest';

import type { PracticeReply, Question } from '$lib/api/generated';

import {
  checksBankNote,
  firstStage,
  score,
  sourceLink,
  stripLine,
  verdict,
  writtenLine,
} from './practice';

function question(id: string, answer = '1', stage = 'foundations'): Question {
  return { id, answer, entry_point: stage } as unknown as Question;
}

function view(over: Partial<PracticeReply> = {}): PracticeReply {
  return {
    course_id: 'custom-rust',
    questions: [],
    per_stage: [
      { stage: 'foundations', label: 'Foundations', count: 2 },
      { stage: 'mechanisms', label: 'Core mechanisms', count: 0 },
    ],
    usable: 2,
    written_at: null,
    checks_bank: { source: 'none', questions: 0 },
    working: false,
    ...over,
  } as PracticeReply;
}

describe('the practice bank', () => {
  it('links only web addresses', () => {
    expect(sourceLink('https://doc.rust-lang.org/book/')).toBe('https://doc.rust-lang.org/book/');
    expect(sourceLink('javascript:alert(1)')).toBeNull();
    expect(sourceLink('file:///etc/passwd')).toBeNull();
    expect(sourceLink('')).toBeNull();
  });

  it('sums up the bank and the separate one the checks draw on', () => {
    expect(stripLine(view())).toBe(
      'Foundations 2. Extra questions to try and read the answers to; nothing here is graded.',
    );
    expect(stripLine(view({ usable: 0 }))).toMatch(/^None yet\./);
    expect(
      checksBankNote(view({ checks_bank: { source: 'none', questions: 0 } } as never)),
    ).toMatch(/\(none yet for this class\)\.$/);
    expect(
      checksBankNote(view({ checks_bank: { source: 'bundled', questions: 14 } } as never)),
    ).toMatch(/\(bundled · 14 questions\)\.$/);
  });

  it('scores only what was picked this sitting', () => {
    const questions = [question('a'), question('b', '2')];
    expect(score(questions, {})).toBe('pick an answer to see the key');
    expect(score(questions, { a: '1', b: '1' })).toBe('1 of 2 right this sitting');
    expect(verdict(question('b', '2'), '1')).toBe('Not quite: the key is 2.');
  });

  it('writes next on the class’s current stage when it has one', () => {
    expect(firstStage(view(), 'mechanisms')).toBe('mechanisms');
    expect(firstStage(view(), null)).toBe('foundations');
    expect(firstStage(view({ per_stage: [] }))).toBeNull();
  });
});

test.each([
  [{ asked: 8, added: 8, dropped: [] }, '2 practice questions on hand for this class.'],
  [
    {
      asked: 8,
      added: 4,
      dropped: ['question 2: exactly four distinct choices', '3 of the 8 were not written'],
    },
    '4 of the 8 asked for were added; 4 dropped: question 2: exactly four distinct choices; ' +
      '3 of the 8 were not written. 2 practice questions on hand for this class.',
  ],
])('a writing that brings fewer than it asked for says why', (over, line) => {
  expect(writtenLine(view(over))).toBe(line);
});

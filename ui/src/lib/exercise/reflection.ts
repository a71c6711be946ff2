/** The three questions that turn a finished exercise into evidence. They are stored as one text. */
export const REFLECTIONS = [
  {
    label: 'Evidence',
    line: /^Evidence:(.*)$/im,
    question: 'What proves it works?',
    placeholder: 'the test, trace or measurement you ran',
  },
  {
    label: 'Trade-off',
    line: /^Trade-off:(.*)$/im,
    question: 'Which trade-off did you choose?',
    placeholder: 'what you gave up, and why it was worth it',
  },
  {
    label: '10× failure',
    line: /^10[×x] failure:(.*)$/im,
    question: 'What breaks at 10× scale or team size?',
    placeholder: 'the first thing to give way, and the signal',
  },
];

/** A text without any of the labels is all first answer. */
export function splitReflection(record: string): string[] {
  const answers = REFLECTIONS.map(({ line }) => line.exec(record)?.[1]);
  if (!REFLECTIONS.some(({ line }) => line.test(record))) answers[0] = record;
  return answers.map((answer = '') => answer.trim());
}

export function joinReflection(answers: readonly string[]): string {
  return REFLECTIONS.map(({ label }, index) => `${label}: ${answers[index]?.trim()}`).join('\n');
}

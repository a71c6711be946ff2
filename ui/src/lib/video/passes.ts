import { SCRIPT_SLACK_PERCENT } from '$lib/api/generated';

export type Pass = 'plan' | 'review' | 'trim' | 'repair' | 'revise' | 'voice';
export type PassState = 'done' | 'current' | 'ahead' | 'maybe';

export interface PassItem {
  label: string;
  detail: string;
  state: PassState;
}

const OPENINGS: readonly [string, Pass][] = [
  ['Writing the script and the storyboard', 'plan'],
  ['Reviewing the plan', 'review'],
  ['Trimming the script', 'trim'],
  ["Fixing what Vellacord's check found", 'repair'],
  ['Revising the lines you marked', 'revise'],
  ['Voicing the script', 'voice'],
];

/** The pass a stage's newest message names; a message that names none leaves it as it was. */
export function passOf(message: string, previous: Pass | null): Pass | null {
  return OPENINGS.find(([opening]) => message.startsWith(opening))?.[1] ?? previous;
}

export interface PassTake {
  tier: string;
  stage: string | null;
  revising?: boolean | null;
}

/** What the running stage does, step by step, and where it is. */
export function passList(take: PassTake, pass: Pass | null): PassItem[] {
  const voicing = pass === 'voice' || take.stage === 'voice';
  if (take.revising || pass === 'revise' || take.stage === 'script') {
    return [
      { label: 'Revise', detail: 'the marked lines only', state: voicing ? 'done' : 'current' },
      {
        label: 'Voice',
        detail: 'the changed lines, on this machine',
        state: voicing ? 'current' : 'ahead',
      },
    ];
  }
  const review =
    pass === 'repair'
      ? "fixing what Vellacord's check found"
      : take.tier === 'explainer'
        ? 'through four lenses, one stage each'
        : 'one combined review';
  const items: PassItem[] = [
    { label: 'Write', detail: 'the script and the storyboard', state: 'ahead' },
    { label: 'Review', detail: review, state: 'ahead' },
    {
      label: 'Trim',
      detail: `only if it runs more than ${SCRIPT_SLACK_PERCENT}% long`,
      state: 'maybe',
    },
    { label: 'Voice', detail: 'on this machine, at no cost', state: 'ahead' },
  ];
  const order: (Pass | null)[] = ['plan', 'review', 'trim', 'voice'];
  const current =
    pass === 'repair'
      ? 1
      : order.includes(pass)
        ? order.indexOf(pass)
        : take.stage === 'voice'
          ? 3
          : 0;
  return items.map((item, index) => {
    if (index < current) return { ...item, state: item.label === 'Trim' ? 'maybe' : 'done' };
    if (index === current) return { ...item, state: 'current' };
    return item;
  });
}

import type { Step } from './builder';

export const steps: { id: Step; title: string; sub: string }[] = [
  { id: 'brief', title: 'Brief', sub: 'what you want' },
  { id: 'draft', title: 'Draft', sub: 'tutor, hand or file' },
  { id: 'review', title: 'Review', sub: 'edit the topics' },
  { id: 'verify', title: 'Verify', sub: 'read back, fetch, confirm' },
  { id: 'enroll', title: 'Publish', sub: 'make it a class' },
];

/** "done" before the current step, "now" on it, then "03" and so on. */
export function stepLine(index: number, current: number): string {
  if (index < current) return 'done';
  if (index === current) return 'now';
  return `0${index + 1}`;
}

/** Where a press on the step list leads: `enroll` while a check fails opens `verify`. */
export function stepTarget(
  wanted: Step,
  hasCourse: boolean,
  written: boolean,
  blocked: boolean,
): Step | null {
  if (wanted === 'brief') return wanted;
  if (!hasCourse) return null;
  if ((wanted === 'verify' || wanted === 'enroll') && !written) return null;
  if (wanted === 'enroll' && blocked) return 'verify';
  return wanted;
}

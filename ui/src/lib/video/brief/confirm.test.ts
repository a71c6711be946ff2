import type { BriefConfirm } from '$lib/api/generated';
import { expect, test } from 'vitest';
import { confirmPlan, readiness, reasonWorthShowing, startLabel } from './confirm';

const EXPLAINER: BriefConfirm = {
  kind: 'checkbox-and-cap',
  label: 'I understand this can cost up to $120. Type the cap this video stops at, up to $120.',
  cap_usd: 120,
  cap_tokens: null,
};
const TEMPLATE: BriefConfirm = {
  kind: 'button',
  label: 'Start: stop at $5',
  cap_usd: 5,
  cap_tokens: null,
};
const CODEX: BriefConfirm = {
  kind: 'checkbox',
  label: 'I understand.',
  cap_usd: null,
  cap_tokens: 1_000_000,
};

const reasonOf = (ready: ReturnType<typeof readiness>) =>
  ready.ready ? ready.confirmation : ready.reason;

test('an explainer asks for a ticked box and a typed cap within its cap', () => {
  expect(confirmPlan(EXPLAINER, {})).toEqual({
    box: 'I understand this can cost up to $120.',
    capPrompt: 'Type the cap this video stops at, up to $120.',
    most: 120,
    capSpent: false,
  });
  const typed = (text: string) =>
    reasonOf(readiness(EXPLAINER, 'Chapter explainer', {}, true, text));
  expect(typed('')).toBe('Type the cap this video stops at, up to $120.');
  expect(typed('$1,200')).toBe('A chapter explainer stops at a cap from $1 to $120.');
  expect(typed('45.678')).toBe('A chapter explainer stops at a cap from $1 to $120.');
  expect(typed('0.5')).toBe('A chapter explainer stops at a cap from $1 to $120.');
  expect(typed('45.67')).toEqual({ kind: 'checkbox-and-cap', ticked: true, cap_usd: 45.67 });
  expect(reasonOf(readiness(EXPLAINER, 'Chapter explainer', {}, false, '45'))).toBe(
    'Tick the box to confirm you understand what this video can cost.',
  );
});

test('a video that spent its whole cap asks for a higher one, and sends it to the cent', () => {
  const soFar = { spent: 5, cap: 5 };
  expect(confirmPlan(TEMPLATE, soFar)).toMatchObject({
    capSpent: true,
    capPrompt: 'Type a higher cap for every take of this video, up to $10.',
  });
  expect(reasonOf(readiness(TEMPLATE, 'Template recap', soFar, true, ''))).toBe(
    'This video has used $5 of its $5 cap over its takes. Type a higher cap to make a new take.',
  );
  expect(reasonOf(readiness(TEMPLATE, 'Template recap', soFar, true, '4.35'))).toMatch(
    /^This video has used \$5 of its \$4.35 cap/,
  );
  expect(reasonOf(readiness(TEMPLATE, 'Template recap', { spent: 1 }, true, '4.35'))).toEqual({
    kind: 'button',
    ticked: true,
    cap_usd: 4.35,
  });
  expect(startLabel(TEMPLATE, soFar, '8')).toBe('Start: stop at $8, $3 left');
  expect(startLabel(TEMPLATE, {}, '')).toBe('Start: stop at $5');
});

test('Codex is held to its token cap over its takes', () => {
  const spent = { tokens: 1_000_000, capTokens: 1_000_000 };
  expect(reasonOf(readiness(CODEX, 'Template recap', spent, true, ''))).toBe(
    "This video's token cap is spent over its takes, so a new take can't start.",
  );
  const some = { tokens: 250_000, capTokens: 1_000_000 };
  expect(reasonOf(readiness(CODEX, 'Template recap', some, true, ''))).toEqual({
    kind: 'checkbox',
    ticked: true,
  });
  expect(startLabel(CODEX, some, '')).toBe('Start: stop at 1,000,000 tokens, 750,000 left');
  expect(startLabel({ ...CODEX, cap_tokens: null }, {}, '')).toBe('I understand.');
});

test('a fresh form does not scold until something is done', () => {
  expect(reasonWorthShowing('checkbox-and-cap', false, '', false)).toBe(false);
  expect(reasonWorthShowing('checkbox-and-cap', false, '4', false)).toBe(true);
  expect(reasonWorthShowing('checkbox', false, '', true)).toBe(true);
  expect(reasonWorthShowing('button', false, '', false)).toBe(true);
});

// The video of a lesson: eligibility, the brief and its costs, from the sample lesson.
import type {
  Brief,
  Choices,
  TierCost,
  TierTarget,
  VideoEligibility,
  VideoTier,
} from '$lib/api/generated';
import { instant } from './clock';
import type { Area } from './handlers';
import { referenceLesson } from './lessons';
import { refuse } from './refuse';
import type { World } from './world';

export const CONSENT_VERSION = 3;

const TIERS: TierTarget[] = [
  {
    tier: 'template',
    label: 'Template',
    length: '1–2 min',
    seconds_min: 60,
    seconds_max: 120,
    frames_max: 8,
    lines: 10,
    words_min: 150,
    words_max: 300,
  },
  {
    tier: 'crafted',
    label: 'Crafted',
    length: '2–4 min',
    seconds_min: 120,
    seconds_max: 240,
    frames_max: 14,
    lines: 18,
    words_min: 300,
    words_max: 600,
  },
  {
    tier: 'explainer',
    label: 'Explainer',
    length: '4–6 min',
    seconds_min: 240,
    seconds_max: 360,
    frames_max: 22,
    lines: 28,
    words_min: 600,
    words_max: 900,
  },
];

const NOTICE = {
  version: CONSENT_VERSION,
  heading: 'What a video lesson costs',
  columns: ['Video', 'Usage', 'Agent time', 'Basis'],
  rows: TIERS.map((tier) => ({
    kind: tier.label,
    usage:
      tier.tier === 'template'
        ? 'about 4% of a plan window'
        : tier.tier === 'crafted'
          ? 'about 9%'
          : 'about 16%',
    agent_time: tier.length,
    basis: 'measured on sample lessons',
  })),
  paragraphs: [
    'A video is written and drawn by your tutor runner, and it counts against your plan like any other work.',
  ],
  checkbox:
    'I understand that making videos uses my plan, and that the desk stops a take at its cap.',
};

export function videoArea(world: World) {
  const codex = (world.switches.video ?? '').startsWith('codex');
  const eligibility = (): VideoEligibility[] => [
    {
      runner: 'claude-cli',
      label: 'Claude Code',
      tiers: ['template', 'crafted', 'explainer'],
      eligible: !codex,
      sign_in: codex ? { kind: 'signed-out' } : { kind: 'subscription', plan: 'max' },
      reason: codex ? 'Sign in to Claude Code with a subscription.' : null,
      checked_at: instant(),
    },
    world.switches.codexApiKey
      ? {
          runner: 'codex-cli',
          label: 'Codex',
          tiers: [],
          eligible: false,
          sign_in: { kind: 'api-key' },
          reason: 'Codex is signed in with an API key; videos need a subscription.',
          checked_at: instant(),
        }
      : {
          runner: 'codex-cli',
          label: 'Codex',
          tiers: ['template'],
          eligible: codex,
          sign_in: codex ? { kind: 'subscription', plan: 'pro' } : { kind: 'signed-out' },
          reason: codex ? null : 'Sign in to Codex with a subscription.',
          checked_at: instant(),
        },
  ];
  const brief = (sessionId: string, choices: Choices): Brief => {
    const lesson = referenceLesson(world.switches.classId);
    const sections = [...lesson.markdown.matchAll(/^## (.+)$/gm)].map((match) => match[1] ?? '');
    if (choices.focus_section && !sections.includes(choices.focus_section)) {
      refuse(`This lesson has no section “${choices.focus_section}”.`);
    }
    const bans = choices.bans ?? [];
    if (bans.length > 10) refuse('Ban at most 10 words or phrases.');
    if (bans.some((ban) => ban.length >= 200)) refuse('Keep each ban under 200 characters.');
    const tier = codex ? 'template' : choices.tier;
    const target = TIERS.find((each) => each.tier === tier) ?? (TIERS[0] as TierTarget);
    const acknowledged =
      world.switches.video && world.switches.video !== 'first-time' ? CONSENT_VERSION : null;
    const cost = (each: TierTarget): TierCost => {
      const offered = !codex || each.tier === 'template';
      const scale = TIERS.indexOf(each) + 1;
      return {
        tier: each.tier,
        label: each.label,
        offered,
        reason: offered ? null : 'Codex makes template videos only.',
        typical_usd: [0.4 * scale, 0.9 * scale],
        planning_usd: 0.15 * scale,
        cap_usd: 2 * scale,
        cap_tokens: 400_000 * scale,
        cap_plan_percent: 5 * scale,
        agent_time: each.length,
        basis: 'measured on sample lessons',
        note: null,
      };
    };
    const runner = eligibility().find((each) => each.eligible) ?? eligibility()[0];
    return {
      session_id: sessionId,
      lesson_title: lesson.title,
      opening: choices.opening
        ? { text: choices.opening, kind: 'learner', section: null }
        : { text: lesson.title, kind: 'title', section: null },
      sections: sections.map((title) => ({
        title,
        minutes: null,
        hint: null,
        share: 1 / Math.max(1, sections.length),
        focus: title === choices.focus_section,
      })),
      chose: {
        tier: tier as VideoTier,
        tier_label: target.label,
        focus_section: choices.focus_section ?? null,
        voice: {
          state: 'ready',
          engine: 'system',
          voice: 'default',
          label: 'System voice',
          narrator: true,
          note: null,
        },
        bans,
      },
      inferred: { level: world.switches.beginner ? 'beginner' : 'standard', target, tiers: TIERS },
      costs: TIERS.map(cost),
      budget: {
        month: new Date().toISOString().slice(0, 7),
        monthly_usd: 20,
        spent_usd: 3.4,
        left_usd: 16.6,
        unpriced_calls: 0,
        tokens: 820_000,
      },
      plan_use: null,
      next_class: null,
      consent: {
        version: CONSENT_VERSION,
        acknowledged,
        current: acknowledged === CONSENT_VERSION,
        sheet: acknowledged === CONSENT_VERSION ? null : NOTICE,
      },
      runner: {
        id: runner?.runner ?? 'claude-cli',
        label: runner?.label ?? 'Claude Code',
        model: codex ? 'gpt-5.6-terra' : 'claude-opus-5',
        eligible: runner?.eligible ?? false,
        reason: runner?.reason ?? null,
        tiers: runner?.tiers ?? [],
        checked_at: instant(),
      },
      confirm: {
        kind: 'checkbox-and-cap',
        label: 'Make this video',
        cap_usd: cost(target).cap_usd,
        cap_tokens: cost(target).cap_tokens,
      },
      blockers: [],
      warnings: [],
    };
  };
  return {
    get_video_eligibility: () => eligibility(),
    get_video_brief: ({ sessionId, choices }) => brief(sessionId, choices),
    stop_video_stage: () => false,
  } satisfies Area;
}

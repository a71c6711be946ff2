import { describe, expect, it } from 'vitest';
import { capUnit, resumeForm } from './caps';
import { pausedHeading, stateCard } from './card';
import { passList, passOf } from './passes';
import { planUseLine, planUseReading } from './plan-use';
import { studioView, takeBadge, viewTone } from './status';
import { gateSteps, gateTitle } from './stepper';
import type { TakeFacts } from './take';
import { words } from './words';

function take(fields: Partial<TakeFacts> = {}): TakeFacts {
  return {
    status: 'awaiting',
    stage: 'script',
    tier: 'template',
    runner: 'claude-cli',
    take_no: 1,
    ...fields,
  };
}

describe('where a take stands', () => {
  it.each([
    [{ status: 'draft' }, 'brief', 'at the brief', 'muted'],
    [{ status: 'running', stage: 'brief' }, 'running', 'planning', 'live'],
    [{ status: 'running', stage: 'voice', revising: true }, 'revising', 'voicing', 'live'],
    [{ status: 'running', stage: 'script' }, 'editing', 'revising', 'live'],
    [{ status: 'running', stage: 'preview' }, 'changing', 'changing a frame', 'live'],
    [{ status: 'awaiting', stage: 'script', voiced: true }, 'script', 'script ready', 'ready'],
    [{ status: 'awaiting', stage: 'script' }, 'needs-voice', 'script ready', 'ready'],
    [
      { status: 'awaiting', stage: 'script', voiced: false },
      'needs-voice',
      'needs voicing',
      'warn',
    ],
    [{ status: 'awaiting', stage: 'sketch' }, 'held', 'resume to sketch', 'warn'],
    [
      { status: 'awaiting', stage: 'sketch', tier: 'crafted' },
      'approved',
      'words approved',
      'ready',
    ],
    [{ status: 'awaiting', stage: 'sketch_board' }, 'sketch-board', 'sketch ready', 'ready'],
    [{ status: 'awaiting', stage: 'brief' }, 'script', 'at the brief', 'muted'],
    [{ status: 'cancelled' }, 'cancelled', 'stopped', 'muted'],
    [{ status: 'done', stage: 'final' }, 'done', 'finished', 'ready'],
  ] as const)('%o is %s with the badge %s (%s)', (fields, view, text, tone) => {
    expect(studioView(take(fields))).toBe(view);
    expect(takeBadge(take(fields))).toEqual({ text, tone });
  });

  it('shows the brief without a take', () => {
    expect(studioView(null)).toBe('brief');
    expect(viewTone('brief')).toBe('waiting');
    expect(gateSteps(null)[0]).toMatchObject({
      id: 'brief',
      state: 'current',
      word: 'waiting for you',
    });
  });
});

describe('the gate stepper', () => {
  it('marks the later gates of a crafted take once its words are approved', () => {
    const steps = gateSteps(take({ stage: 'sketch', tier: 'crafted' }));
    expect(steps.map((step) => step.word)).toEqual([
      'done',
      'done',
      'done',
      'done',
      'in a later version of Vellacord',
      'in a later version of Vellacord',
    ]);
    const template = gateSteps(take({ stage: 'sketch' }));
    expect(template[4]).toMatchObject({ later: false, state: 'current', tone: 'waiting' });
    expect(gateTitle(template[5]!)).toBe('G3 Preview: yours to pass');
  });

  it('counts a running take still at its brief as planning, and a finished take as all done', () => {
    const running = gateSteps(take({ status: 'running', stage: 'brief' }));
    expect(running[1]).toMatchObject({ state: 'current', tone: 'running', word: 'running' });
    expect(running[2]?.word).toBe('');
    const done = gateSteps(take({ status: 'done', stage: 'final' }));
    expect(done.every((step) => step.state === 'done' && step.tone === null)).toBe(true);
  });
});

describe('the state card', () => {
  const now = Date.parse('2026-03-02T10:00:00Z');
  const rejected = {
    status: 'rejected',
    window: 'five_hour',
    used_percent: 100,
    as_of: '09:40',
    using_overage: false,
  };

  it.each([
    [{ stop_kind: 'usage-limit' }, null, "Paused: your plan's limit reached."],
    [
      { stop_kind: 'usage-limit' },
      { ...rejected, resets_at: '2026-03-02T09:00:00Z' },
      'Paused: 5-hour limit reached.',
    ],
    [
      { stop_kind: 'overage', runner: 'codex-cli' },
      null,
      'Paused before Codex would spend credits past your plan.',
    ],
    [
      { stop_kind: 'cap', cap_usd: 4.35, video_spent_usd: 4.4 },
      null,
      "Paused at this video's $4.35 cap, with $4.40 spent.",
    ],
    [
      {
        stop_kind: 'cap',
        runner: 'codex-cli',
        cap_tokens: 2e6,
        video_spent_tokens: 2.1e6,
        cap_used_percent: 40,
      },
      null,
      "Paused at this video's cap of 2M tokens, with 2.1M used.",
    ],
    [
      {
        stop_kind: 'cap',
        runner: 'codex-cli',
        cap_tokens: 2e6,
        video_spent_tokens: 1e6,
        cap_used_percent: 40,
        stop_detail: "It reached 40% of your plan's limit.",
      },
      null,
      "Paused at this video's cap of 40% of your plan's limit, over its takes.",
    ],
    [{ stop_kind: 'class' }, null, "Paused so a class's lesson comes first."],
  ])('heads a pause of %o', (fields, planUse, heading) => {
    expect(pausedHeading(take({ status: 'paused', ...fields }), planUse, now)).toBe(heading);
  });

  it('names the reset time only while it is ahead', () => {
    const use = { ...rejected, resets_at: '2026-03-02T14:05:00' };
    const heading = pausedHeading(
      take({ status: 'paused', stop_kind: 'usage-limit' }),
      use,
      Date.parse('2026-03-02T10:00:00'),
    );
    expect(heading).toBe('Paused: 5-hour limit reached, resets today 14:05.');
  });

  it('tells a take refused for good from one that can be retried', () => {
    const refused = take({
      status: 'failed',
      stop_detail: "Vellacord's check refused the plan.",
      resumable: false,
    });
    expect(stateCard(refused)).toMatchObject({
      heading: words.failedHeading,
      detailLabel: words.checkSaid,
      eyebrow: 'TAKE 1 · FAILED',
    });
    const local = take({
      status: 'failed',
      stage: 'assemble',
      stop_detail: 'ffmpeg failed',
      resumable: true,
    });
    expect(stateCard(local)).toMatchObject({
      heading: words.errorHeading,
      hint: words.errorLocalHint,
    });
    const gone = take({ status: 'failed', stop_detail: 'no files', resumable: false });
    expect(stateCard(gone)?.hint).toBe(words.errorNoRetry);
  });

  it('offers the Voices tab only when the narrator is missing', () => {
    const waiting = take({ stage: 'voice' });
    expect(stateCard(waiting, { voiceMissing: true })).toMatchObject({
      hint: words.needsVoiceInstall,
      voicesTab: true,
    });
    expect(stateCard(waiting)).toMatchObject({ hint: words.needsVoiceResume, voicesTab: false });
  });

  it('labels the held take and the approved words, and gives gates no card', () => {
    const held = stateCard(
      take({ stage: 'assemble', resumable: true, stop_detail: 'Assembly stopped.' }),
    );
    expect(held).toMatchObject({
      heading: words.heldAssembleHeading,
      hint: words.heldHint,
      detailLabel: words.deskSaid,
    });
    expect(stateCard(take({ stage: 'sketch', tier: 'crafted', take_no: 2 }))?.eyebrow).toBe(
      'TAKE 2 · WAITING FOR A LATER VERSION',
    );
    expect(stateCard(take({ voiced: true }))).toBeNull();
    expect(stateCard(take({ status: 'running', stage: 'voice' }))?.heading).toBe(
      words.voicingHeading,
    );
  });
});

describe('caps and resuming', () => {
  const codex = {
    status: 'paused',
    stop_kind: 'cap',
    runner: 'codex-cli',
    resumable: true,
    cap_tokens: 1000,
    cap_used_percent: 40,
  };

  it.each([
    [{ runner: 'claude-cli' }, 'dollars'],
    [{ video_spent_tokens: 1000 }, 'tokens'],
    [{ video_spent_tokens: 500, stop_detail: "Stopped at 40% of your plan's limit." }, 'percent'],
    [{ video_spent_tokens: 500 }, 'tokens'],
    [{ cap_tokens: null }, 'percent'],
  ])('reads the cap of %o in %s', (fields, unit) => {
    expect(capUnit(take({ ...codex, ...fields }))).toBe(unit);
  });

  it.each([
    [{ ...codex }, 'cap'],
    [{ ...codex, resumable: false }, 'unavailable'],
    [{ status: 'paused', stop_kind: 'overage', resumable: true }, 'overage'],
    [{ status: 'paused', stop_kind: 'overage', resumable: true, overage_opt_in: true }, 'nothing'],
    [{ status: 'interrupted', resumable: true }, 'nothing'],
  ])('resumes %o with the form %s', (fields, form) => {
    expect(resumeForm(take(fields))).toBe(form);
  });
});

describe('plan use and passes', () => {
  it.each([
    [42.4, 'five_hour', '09:40', '5-hour 42% as of 09:40'],
    [null, 'seven_day_opus', null, 'weekly Opus limit'],
    [12, 'overage', null, 'on extra usage'],
    [12, 'ninety_day', null, 'ninety day 12%'],
    [12, null, null, 'plan 12%'],
    [null, null, '09:40', ''],
  ])('reads %s of %s as %j', (percent, window, time, reading) => {
    expect(planUseReading(percent, window, time)).toBe(reading);
  });

  it('says when the limit was reached or extra usage runs', () => {
    const use = {
      status: 'rejected',
      window: 'seven_day',
      used_percent: 100,
      as_of: 'Mon 09:40',
      resets_at: null,
      using_overage: false,
    };
    expect(planUseLine(use)).toBe('weekly limit reached as of Mon 09:40');
    expect(planUseLine({ ...use, using_overage: true })).toBe('on extra usage as of Mon 09:40');
    expect(planUseLine(null)).toBe('');
  });

  it('follows the repair pass and keeps the pass across unrelated messages', () => {
    const pass = passOf("Fixing what Vellacord's check found: 2 problems", 'review');
    expect(passOf('Still working…', pass)).toBe('repair');
    expect(
      passList({ tier: 'template', stage: 'plan' }, pass).map((item) => [item.state, item.detail]),
    ).toEqual([
      ['done', 'the script and the storyboard'],
      ['current', "fixing what Vellacord's check found"],
      ['maybe', 'only if it runs more than 10% long'],
      ['ahead', 'on this machine, at no cost'],
    ]);
  });

  it('lists a revision as two passes, and a voice pass past the trim as maybe', () => {
    expect(
      passList({ tier: 'crafted', stage: 'voice', revising: true }, null).map((item) => item.state),
    ).toEqual(['done', 'current']);
    expect(
      passList({ tier: 'explainer', stage: 'voice' }, 'voice').map((item) => item.state),
    ).toEqual(['done', 'done', 'maybe', 'current']);
  });
});

describe('the string table', () => {
  it('makes plurals and eyebrows', () => {
    expect(words.reviseEyebrow(1)).toBe('1 MARKED LINE · ONE MODEL STAGE');
    expect(words.boardErrors(1)).toContain('1 problem that would stop');
    expect(words.boardErrors(2)).toContain('Change those frames');
    expect(words.cutAsk(2, '1:05')).toBe('2 lines out, the script runs 1:05 · $0');
    expect(words.cutAsk(1)).toBe('1 line out · $0');
    expect(words.checkFact(0, 1)).toBe('check passed, 1 warning');
    expect(words.boardEyebrow(8, '1:15')).toBe('G2 · SKETCH BOARD · 8 FRAMES · 1:15');
  });
});

import type { SketchView, VideoJob } from '$lib/api/generated';
import { describe, expect, it } from 'vitest';
import { words } from '../words';
import { capFraction, costFacts, countedTake, liveReadings, type CostTake } from './costs';
import {
  boardFacts,
  changeText,
  fnv1a,
  frameTiles,
  saveWordsRefusal,
  screenWordProblems,
  templateRefusal,
  wordChanges,
} from './frames';
import { basicGates, boardCurrent, frameGates, newTakeBlock, scriptGates } from './gates';
import { checkRaise, suggestedCap } from './raise';
import { reviseEstimate } from './revise';
import {
  countWords,
  editProblems,
  lengthVerdict,
  lineEdit,
  marksWith,
  rankedCuts,
  sourceChip,
  type Script,
} from './script';
import { captureCount, draftShortNotice, shownPath, workCard } from './work';

const meter = (fields = {}) => ({
  spent_usd: null,
  cap_usd: null,
  tokens: null,
  cap_tokens: null,
  plan_percent: null,
  plan_window: null,
  elapsed_seconds: 0,
  ...fields,
});

describe('the action gates', () => {
  const script = {
    locked: false,
    tier: 'crafted',
    marks: 0,
    openingConfirmed: true,
    approvable: true,
    cutsEnough: false,
  };

  it('lets a stage be stopped only while it runs, and no edit be stopped', () => {
    expect(basicGates(null, 'editing').stop.refusal).toBe(words.editVoicing);
    expect(basicGates(null, 'script').stop.refusal).toBe(words.nothingRunning);
    expect(basicGates(null, 'running')).toMatchObject({
      stop: { open: true },
      discard: { refusal: words.discardRunning },
      newTake: { refusal: words.stopFirst },
    });
    expect(basicGates({ resumable: true }, 'done').newTake.refusal).toBe(words.finished);
  });

  it.each([
    [{ marks: 1 }, words.marksFirst],
    [{ approvable: false, cutsEnough: true }, words.cutsFirst],
    [{ approvable: false }, words.tooLong],
    [{ openingConfirmed: false }, words.openingFirst],
    [{ openingConfirmed: false, tier: 'template' }, ''],
  ])('at the script, %o refuses the approval with %j', (facts, refusal) => {
    expect(scriptGates(null, 'script', { ...script, ...facts }).approve.refusal).toBe(refusal);
  });

  it('shuts every gate but stop while the desk is locked', () => {
    const gates = scriptGates({ resumable: true }, 'revising', { ...script, locked: true });
    expect(gates.stop.open).toBe(true);
    expect([gates.resume, gates.discard, gates.edit].map((gate) => gate.refusal)).toEqual([
      words.locked,
      words.locked,
      words.locked,
    ]);
  });

  it('names why the words are shut away from the script', () => {
    expect(scriptGates(null, 'needs-voice', script).edit.refusal).toBe(words.voiceFirst);
    expect(scriptGates(null, 'preview', script).mark.refusal).toBe(words.alreadyApproved);
    expect(scriptGates(null, 'paused', script).revise.refusal).toBe(words.notAtScript);
    expect(
      scriptGates(null, 'script', { ...script, runnerChanged: 'Made with Codex.' }).newTake.refusal,
    ).toBe('Made with Codex.');
  });

  it('at the board, blocks approval on problems or a stale sketch, and waits for a frame change', () => {
    const facts = {
      locked: false,
      frameChanging: false,
      boardErrors: 0,
      hasSketch: true,
      draftCurrent: true,
    };
    expect(frameGates(null, 'sketch-board', facts).approveSketch.open).toBe(true);
    expect(
      frameGates(null, 'sketch-board', { ...facts, boardErrors: 1 }).approveSketch.refusal,
    ).toContain('1 problem');
    expect(
      frameGates(null, 'sketch-board', { ...facts, hasSketch: false }).approveSketch.refusal,
    ).toBe(words.boardStale);
    const changing = frameGates(null, 'sketch-board', { ...facts, frameChanging: true });
    expect([changing.approveSketch.refusal, changing.discard.refusal, changing.stop.open]).toEqual([
      words.frameChanging,
      words.frameChanging,
      true,
    ]);
    expect(frameGates(null, 'held', facts).changeFrame.refusal).toBe(words.resumeFirst);
  });

  it('offers a stale board to be sketched again rather than approved', () => {
    const stale = { sketch: {}, resumable: true };
    expect(boardCurrent(stale, 'sketch-board')).toBe(false);
    expect(boardCurrent({ sketch: {}, resumable: false }, 'sketch-board')).toBe(true);
    expect(boardCurrent(stale, 'preview')).toBe(true);
    const facts = { locked: false, frameChanging: false, boardErrors: 0, draftCurrent: true };
    const gates = frameGates(stale, 'sketch-board', {
      ...facts,
      hasSketch: boardCurrent(stale, 'sketch-board'),
    });
    expect([gates.approveSketch.refusal, gates.resume.open]).toEqual([words.boardStale, true]);
  });

  it('at the preview, renders only from a current draft', () => {
    const facts = {
      locked: false,
      frameChanging: false,
      boardErrors: 0,
      hasSketch: true,
      draftCurrent: false,
    };
    expect(frameGates(null, 'preview', facts).renderFinal.refusal).toBe(words.draftStale);
    expect(frameGates(null, 'sketch-board', facts).renderFinal.refusal).toBe(words.notAtPreview);
    expect(frameGates(null, 'preview', facts).approveSketch.refusal).toBe(words.notAtBoard);
  });
});

describe('the new take sheet', () => {
  const brief = { consent: { current: true }, blockers: ['The budget is spent.', 'Wait.'] };

  it.each([
    ['', brief, words.reasonFirst],
    ['x'.repeat(1001), brief, 'Keep the reason under 1000 characters.'],
    ['x'.repeat(1000), { ...brief, consent: { current: false } }, words.consentFirst],
    ['Too long.', brief, 'The budget is spent. Wait.'],
    ['Too long.', { ...brief, blockers: [] }, ''],
  ])('with a reason of %#, says %j', (reason, facts, block) => {
    expect(newTakeBlock(reason, facts, false)).toBe(block);
  });

  it('waits for the end of a lock first', () => {
    expect(newTakeBlock('', brief, true)).toBe(words.locked);
  });
});

describe('the cost strip', () => {
  const take: CostTake = {
    runner: 'claude-cli',
    tier: 'template',
    stage: 'script',
    take_no: 2,
    spent_usd: 1,
    video_spent_usd: 3,
    cap_usd: 8,
  };
  const row = {
    label: 'Recap',
    typical_usd: [2, 5] as const,
    planning_usd: 6,
    cap_usd: 8,
    cap_tokens: null,
    cap_plan_percent: null,
  };

  it('lowers the typical figures by this take only, and names the takes', () => {
    expect(costFacts(take, row)).toEqual([
      { label: 'spent', value: '$3 over 2 takes' },
      { label: 'to finish typically', value: '$1-4' },
      { label: 'plan for', value: '$5' },
      { label: 'stops at', value: '$8, $5 left' },
    ]);
  });

  it('asks nothing more of a template take past its words', () => {
    expect(
      costFacts({ ...take, approval: {} }, row)
        .slice(1, 3)
        .map((fact) => fact.value),
    ).toEqual(['$0', '$0']);
    const codex = {
      ...take,
      runner: 'codex-cli',
      stage: 'preview',
      cap_usd: null,
      video_spent_tokens: 1200,
      cap_tokens: 5000,
      cap_used_percent: 30,
    };
    expect(costFacts(codex, null)).toEqual([
      { label: 'used', value: '1.2k tokens over 2 takes' },
      { label: 'to finish', value: 'no tokens' },
      { label: 'stops at', value: "5k tokens or 30% of your plan's limit" },
    ]);
  });

  it('counts the live meter in and reads it', () => {
    const live = meter({
      spent_usd: 3.5,
      cap_usd: 8,
      elapsed_seconds: 130,
      plan_percent: 41,
      plan_window: 'five_hour',
    });
    expect(countedTake(take, live)).toMatchObject({ video_spent_usd: 3.5, spent_usd: 1.5 });
    expect(liveReadings('plan', live, '10:05')).toEqual([
      'Planning',
      '$3.50 of $8',
      '2 min',
      '5-hour 41% as of 10:05',
    ]);
    expect(capFraction(live)).toBeCloseTo(0.4375);
    expect(capFraction(meter({ spent_usd: 1, cap_usd: 0 }))).toBeNull();
    const tokens = meter({ tokens: 1500, cap_tokens: 6000, spent_usd: 9, plan_window: 'overage' });
    expect(liveReadings('sketch_board', tokens)).toEqual([
      'Changing a frame',
      '1.5k of 6k tokens',
      'under a minute',
      'on extra usage',
    ]);
    expect(capFraction(tokens)).toBe(0.25);
  });
});

describe('raising a cap', () => {
  it.each([
    ['5', false],
    ['5.01', true],
    ['5.001', false],
    ['$ 1,200', true],
    ['10000.01', false],
  ])('with five dollars spent, %j passes: %s', (text, ok) => {
    expect(checkRaise(text, 'dollars', { video_spent_usd: 5 }).ok).toBe(ok);
  });

  it('names the cause of a refused dollar cap', () => {
    const spent = { video_spent_usd: 5 };
    expect(checkRaise('10000.01', 'dollars', spent)).toEqual({
      ok: false,
      reason: "A video's cap is at most $10,000.",
    });
    expect(checkRaise('4', 'dollars', spent)).toEqual({
      ok: false,
      reason: 'The new cap must be above the $5 this video has used.',
    });
  });

  it('reads percents to one decimal and tokens without their separators', () => {
    const take = { cap_used_percent: 40 };
    expect(checkRaise('40', 'percent', take).ok).toBe(false);
    expect(checkRaise('100.5', 'percent', take).ok).toBe(false);
    expect(checkRaise('45.25%', 'percent', take)).toEqual({
      ok: true,
      value: { cap_percent: 45.3 },
    });
    expect(checkRaise('1_200,000', 'tokens', { video_spent_tokens: 5 })).toEqual({
      ok: true,
      value: { cap_tokens: 1_200_000 },
    });
    expect(suggestedCap({ cap_used_percent: 60 }, 'percent')).toBe('100');
    expect(suggestedCap({ cap_usd: 4.35 }, 'dollars')).toBe('8.70');
  });
});

const SCRIPT: Script = {
  title: 'Caches',
  hook_line_id: 'h',
  chapters: [{ id: 'c1', title: 'Why' }],
  lines: [
    {
      id: 'h',
      chapter: 'c1',
      spoken: 'Why is a stale read so costly?',
      on_screen: 'Stale reads',
      source: { kind: 'lesson', section: 'Caches', url: null },
      visual: { kind: 'title', ref: null },
      est_seconds: 3,
    },
    {
      id: 'a',
      chapter: 'c1',
      spoken: 'A cache keeps a copy near the reader.',
      on_screen: '',
      source: { kind: 'primary', section: null, url: 'https://example.org/' },
      visual: { kind: 'card', ref: null },
      est_seconds: 3,
    },
  ],
  still_open: [],
  bans_checked: [],
  cuts: [
    { line_ids: ['a'], saves_seconds: 4, why: 'Said twice.' },
    { line_ids: ['h', 'a'], saves_seconds: 7, why: 'Both.' },
  ],
};

describe('the script review', () => {
  const length = {
    words: 40,
    seconds: 66,
    measured: true,
    seconds_min: 45,
    seconds_max: 60,
    trim_above: 66,
    short: false,
    trim: null,
  };

  it.each([
    [
      {},
      'long',
      true,
      '1:06 with its real voice, 10% over the 60 s target, within the 10% a script may run over.',
    ],
    [{ seconds: 50 }, 'fits', true, '0:50 with its real voice, within the 45 to 60 s target.'],
    [
      { trim: { over_seconds: 12, cuts_save_seconds: 14, enough: true }, seconds: 72 },
      'trim',
      false,
      '1:12 with its real voice, 20% over the 60 s target. The ranked cuts save 14 s: apply them to bring it within the target before approving.',
    ],
    [
      { short: true, seconds: 30, measured: false },
      'short',
      true,
      '0:30 estimated from its words, under the 45 s this video should run.',
    ],
  ])('reads a length of %o as %s', (fields, state, approvable, summary) => {
    expect(lengthVerdict({ ...length, ...fields })).toMatchObject({ state, approvable, summary });
  });

  it('never applies a cut that names the hook', () => {
    const times = new Map([['a', { seconds: 4.5, measured: true }]]);
    const [first, second] = rankedCuts(SCRIPT, times, length);
    expect(first).toMatchObject({ rank: 1, applicable: true, saves: 4.5, after: 61.5 });
    expect(second).toMatchObject({ applicable: false, lines: [SCRIPT.lines[1]] });
  });

  it('places a line by its section, and a cited source by its address', () => {
    expect(sourceChip(SCRIPT.lines[0]!, ['Intro', ' caches '])).toEqual({
      label: 'From lesson §2',
      tooltip: 'Said in the lesson, in §2 Caches.',
    });
    expect(sourceChip(SCRIPT.lines[0]!, [])).toEqual({
      label: 'From the lesson',
      tooltip: 'Said in the lesson, in "Caches".',
    });
    expect(sourceChip(SCRIPT.lines[1]!, []).tooltip).toBe(
      'From a source the lesson cites: example.org',
    );
  });

  it('counts words with a letter or digit, and holds a line to 30 of them', () => {
    expect(countWords('a cache — near it')).toBe(4);
    expect(editProblems(Array(30).fill('w').join(' '), '')).toEqual([]);
    expect(editProblems(Array(31).fill('w').join(' '), '')[0]).toContain('this one has 31');
    expect(editProblems(' - ', '')).toEqual(['A line says something: write its words.']);
  });

  it('sends only the texts whose words changed', () => {
    const line = SCRIPT.lines[1]!;
    expect(lineEdit('t1', line, 'A cache  keeps a copy near the reader.', 'Near')).toEqual({
      id: 't1',
      line_id: 'a',
      spoken: null,
      on_screen: 'Near',
    });
  });

  it('keeps one mark a line, in script order', () => {
    const order = ['h', 'a', 'b'];
    const marks = [{ line_id: 'b', note: 'vague' }];
    expect(marksWith(marks, 'a', '  too   long ', order)).toEqual([
      { line_id: 'a', note: 'too long' },
      { line_id: 'b', note: 'vague' },
    ]);
    expect(marksWith(marks, 'b', null, order)).toEqual([]);
  });

  it('estimates a revision from this take, up to what the cap leaves', () => {
    const codex = {
      runner: 'codex-cli',
      spent_tokens: 10_000,
      cap_tokens: 20_000,
      video_spent_tokens: 17_000,
    };
    expect(reviseEstimate(codex, 2).button).toBe(
      "Revise 2 marked lines: at most 3k tokens, where the video's cap stops it",
    );
    const dollars = reviseEstimate(
      { runner: 'claude-cli', spent_usd: 2, cap_usd: 10, video_spent_usd: 2 },
      1,
    );
    expect(dollars).toEqual({
      range: 'about $0.4-1',
      detail:
        "A fifth to a half of the $2 this take spent, at API list prices. It stops at the video's cap, $8 from now.",
      button: "Revise 1 marked line: about $0.4-1, stops at the video's cap, $8 left",
    });
    expect(reviseEstimate({ runner: 'claude-cli' }, 1)).toMatchObject({
      range: 'unknown',
      button: 'Revise 1 marked line',
    });
  });
});

describe('the sketch board', () => {
  const frame = (id: string, start: number, fields = {}) => ({
    id,
    template: 'card' as const,
    allowed: ['card' as const, 'list' as const],
    line_ids: ['a'],
    start,
    duration: 5,
    at: start,
    snapshot: `sketch/${id}.png`,
    changed: false,
    note: null,
    ...fields,
  });
  const sketch = (fields = {}): SketchView => ({
    board: {
      frames: [
        frame('f1', 0),
        frame('f2', 5, { template: 'title', allowed: ['card'], changed: true }),
      ],
      seconds: 10,
      check: {
        ok: false,
        errors: 0,
        warnings: 0,
        elapsed_ms: 1,
        findings: [
          {
            area: 'x',
            code: 'system_font_will_alias',
            severity: 'warning',
            message: 'A font aliases.',
            selector: null,
            time: 5,
          },
        ],
      },
      words: '',
      changes: { templates: {}, words: {} },
      built_at: '',
      elapsed_ms: 1,
    },
    changes: { templates: {}, words: { a: 'Copies near readers' } },
    errors: [],
    approved: false,
    ...fields,
  });

  it("puts a finding at a frame's end into the next frame, and the current template first", () => {
    const [first, second] = frameTiles(sketch(), SCRIPT);
    expect([first?.problems, second?.problems]).toEqual([[], ['A font aliases.']]);
    expect(second?.choices.map((choice) => choice.template)).toEqual(['title', 'card']);
    expect(first).toMatchObject({
      tag: 'F01',
      span: '0:00 to 0:05',
      lines: [{ tag: 'L02', shows: 'Copies near readers', edited: true }],
    });
    expect(first?.version).toMatch(/^[0-9a-f]{8}$/);
  });

  it('hashes as FNV-1a over UTF-16 code units', () => {
    expect(fnv1a('')).toBe('811c9dc5');
    expect(fnv1a('a')).toBe('e40c292c');
  });

  it.each([
    ['one two three four five six', 'title', '', [words.wordsTitle]],
    ['one two three four five', 'title', '', []],
    ['keeps a copy near', 'card', 'A cache keeps a copy near the reader.', [words.wordsRepeat]],
    ['keeps a copy', 'card', 'A cache keeps a copy near the reader.', []],
    ['Anything', 'chapter', '', [words.wordsChapter]],
  ])('checks %j on a %s frame', (text, template, spoken, problems) => {
    expect(screenWordProblems(text, template, spoken)).toEqual(problems);
  });

  it('refuses templates the words do not fit, and saves only new words', () => {
    const [tile] = frameTiles(sketch(), SCRIPT);
    expect(templateRefusal(tile!, 'chapter')).toBe(words.wordsChapter);
    expect(wordChanges(tile!, { a: ' Copies  near readers ' })).toEqual([]);
    expect(saveWordsRefusal(tile!, [], false)).toBe(words.wordsNothingNew);
    const two = [
      { line_id: 'a', on_screen: 'Near' },
      { line_id: 'b', on_screen: 'Far' },
    ];
    expect(saveWordsRefusal(tile!, two, true)).toBe(words.wordsOneAtPreview);
    expect(
      changeText({
        frameId: 'f1',
        kind: 'words',
        step: 1,
        steps: 2,
        done: null,
        total: null,
        message: null,
      }),
    ).toBe('Line 1 of 2. Building the frame again.');
  });

  it('sums up the board', () => {
    const view = sketch();
    expect(boardFacts(view, frameTiles(view, SCRIPT)).map((fact) => fact.text)).toEqual([
      '2 frames',
      '0:10',
      'The check found 1 problem.',
      '1 frame changed at the board',
    ]);
  });
});

describe('the draft gate', () => {
  const drafted = (seconds: number) =>
    ({
      length: { seconds_min: 60, seconds_max: 90 },
      assembly: { assembly: { draft: { seconds } } },
    }) as unknown as VideoJob;

  it('says a draft runs under its tier’s shortest length, and only then', () => {
    expect(draftShortNotice(drafted(56.9))).toBe(
      'The draft runs 56.9 s, under the 60 s this video should run at least. Render it as it is, or turn it down for a new take with more to say.',
    );
    expect(draftShortNotice(drafted(60))).toBeNull();
    expect(draftShortNotice({ length: null, assembly: null } as unknown as VideoJob)).toBeNull();
  });
});

describe('the work card', () => {
  it('reads a capture count off the end of a message', () => {
    expect(captureCount('Rendering the draft: frame 3 of 40.')).toEqual({ frame: 3, frames: 40 });
    expect(captureCount('frame 41 of 40')).toBeNull();
    const card = workCard('assembling', {
      stage: 'assemble',
      message: 'Rendering the draft: frame 3 of 40',
      done: 3,
      total: 4,
    });
    expect(card).toMatchObject({
      kind: 'rendering-draft',
      text: 'Rendering the draft.',
      progress: { label: 'frame 3 of 40' },
    });
    expect(card?.steps.map((step) => step.state)).toEqual(['done', 'done', 'done', 'current']);
  });

  it('calls the last assembly step the draft before any capture arrives', () => {
    expect(
      workCard('assembling', { stage: 'assemble', message: 'Checking', done: 3, total: 4 })
        ?.heading,
    ).toBe(words.workDraft);
    expect(
      workCard('sketching', { stage: 'sketch', message: 'Sketching', done: 3, total: 8 }),
    ).toMatchObject({ progress: { label: '3 of 8 frames' }, fraction: 0.375 });
    expect(workCard('rendering', null)).toMatchObject({
      text: words.workWaitingReport,
      progress: null,
    });
  });

  it('shows a saved path from the home folder', () => {
    expect(shownPath('/home/ada/Lessons/caches.mp4')).toEqual({
      folder: '~/Lessons',
      name: 'caches.mp4',
    });
    expect(shownPath('C:\\Users\\ada\\Videos\\caches.mp4')).toEqual({
      folder: '~\\Videos',
      name: 'caches.mp4',
    });
  });
});

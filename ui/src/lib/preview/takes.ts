// Video takes of the sample lesson: the `video` scenario places one, and every gate action and
// stage runs on it with the desk's rules, as timed steps that report their progress.
import type { Confirmed, Template, VideoJob, VideoSummary } from '$lib/api/generated';
import { instant } from './clock';
import type { Area } from './handlers';
import { openedLesson } from './lessons';
import { refuse } from './refuse';
import { assemblyOf, boardOf, finishedOf, lengthOf, manifestOf, samplePlan } from './video-plan';
import type { VideoState } from './video-state';
import { changed, type World } from './world';

export const ONE_AT_A_TIME = 'Another video is being made. One video is made at a time.';
const LOCKED_FRAMES = 'The desk is locked for study. Change the frames once the session is over.';

interface Placement {
  status: string;
  stage: string;
  stop?: [string, string];
  revising?: boolean;
  codex?: boolean;
  long?: boolean;
  unvoiced?: boolean;
  edited?: boolean;
  tier?: VideoJob['tier'];
}

/** Where each scenario places its take. */
const SCENARIOS: Record<string, Placement> = {
  planning: { status: 'running', stage: 'plan' },
  paused: {
    status: 'paused',
    stage: 'plan',
    stop: ['usage-limit', 'Your plan’s usage limit was reached. The take resumes when it resets.'],
  },
  script: { status: 'awaiting', stage: 'script' },
  // A template video runs to two minutes at most, so the whole lesson read out is too long for it.
  'script-long': { status: 'awaiting', stage: 'script', long: true, tier: 'template' },
  revising: { status: 'running', stage: 'script', revising: true },
  approved: { status: 'running', stage: 'sketch' },
  locked: { status: 'awaiting', stage: 'script' },
  codex: { status: 'running', stage: 'plan', codex: true },
  'codex-script': { status: 'awaiting', stage: 'script', codex: true },
  refused: {
    status: 'failed',
    stage: 'plan',
    stop: [
      'error',
      'The tutor declined to write this video: the lesson asks for code it will not show.',
    ],
  },
  failed: {
    status: 'failed',
    stage: 'voice',
    stop: ['error', 'The voice stage failed: the narrator stopped answering.'],
  },
  'failed-check': {
    status: 'failed',
    stage: 'sketch',
    stop: ['error', 'The sketch failed its checks twice: text runs off frame 3.'],
  },
  interrupted: {
    status: 'interrupted',
    stage: 'plan',
    stop: ['quit', 'The desk quit while this stage ran. Resume it to go on.'],
  },
  cancelled: { status: 'cancelled', stage: 'script', stop: ['learner', 'Discarded.'] },
  'needs-voice': {
    status: 'paused',
    stage: 'voice',
    stop: ['error', 'Install a narrator voice under Settings, Voices, then resume.'],
  },
  unvoiced: { status: 'awaiting', stage: 'script', unvoiced: true },
  'paused-cap': {
    status: 'paused',
    stage: 'script',
    stop: ['cap', 'This take reached its cap of $2.00. Raise the cap to go on.'],
  },
  'paused-overage': {
    status: 'paused',
    stage: 'plan',
    stop: ['overage', 'Your plan is spent; going on would use extra usage. Allow it to go on.'],
  },
  'paused-budget': {
    status: 'paused',
    stage: 'plan',
    stop: [
      'budget',
      'This month’s video budget is spent. Raise it in the video settings to go on.',
    ],
  },
  'paused-lock': {
    status: 'paused',
    stage: 'sketch',
    stop: ['lock', 'A focused session took the desk. The take goes on once it ends.'],
  },
  'paused-class': {
    status: 'paused',
    stage: 'plan',
    stop: ['class', 'A class is being prepared. The take goes on once it is ready.'],
  },
  'codex-cap': {
    status: 'paused',
    stage: 'plan',
    codex: true,
    stop: ['cap', 'This take reached its cap of 400,000 tokens. Raise the cap to go on.'],
  },
  'runner-changed': { status: 'awaiting', stage: 'script', codex: true },
  sketching: { status: 'running', stage: 'sketch' },
  'sketch-board': { status: 'awaiting', stage: 'sketch_board' },
  'sketch-edited': { status: 'awaiting', stage: 'sketch_board', edited: true },
  assembling: { status: 'running', stage: 'assemble' },
  preview: { status: 'awaiting', stage: 'preview' },
  'rendering-final': { status: 'running', stage: 'final' },
  done: { status: 'done', stage: 'final' },
  'watch-dock': { status: 'done', stage: 'final' },
  'watch-locked': { status: 'done', stage: 'final' },
};

const ORDER = [
  'brief',
  'plan',
  'voice',
  'script',
  'sketch',
  'sketch_board',
  'assemble',
  'preview',
  'final',
];
const reached = (take: VideoJob, stage: string) =>
  ORDER.indexOf(take.stage) >= ORDER.indexOf(stage);

interface Take {
  job: VideoJob;
  templates: Record<string, Template>;
  wording: Record<string, string>;
  timer: ReturnType<typeof setTimeout> | null;
}

export function takesArea(world: World, video: VideoState) {
  const takes: Take[] = [];
  let seeded = false;
  let lockRead = false;
  const tick =
    world.switches.tick ??
    (['planning', 'codex', 'revising'].includes(world.switches.video ?? '') ? 1500 : 700);

  const target = (job: VideoJob) => video.target(job.tier);

  /** Fills what a take holds at its stage: plan, narration, approval, board, draft and final. */
  function fill(take: Take, long = false) {
    const { job } = take;
    const lesson = openedLesson(world, world.switches.classId);
    job.plan =
      reached(job, 'script') || job.stage === 'voice'
        ? (job.plan ?? samplePlan(lesson, long))
        : null;
    if (job.plan) {
      job.length = lengthOf(job.plan, target(job), reached(job, 'script') && job.voiced);
      job.voice = job.voiced ? manifestOf(job.plan, target(job)) : null;
    }
    job.approval = reached(job, 'sketch')
      ? (job.approval ?? {
          approved_at: instant(),
          opening_confirmed: true,
          words: String(job.plan?.script.lines.length ?? 0),
        })
      : null;
    const board =
      job.plan && reached(job, 'sketch_board')
        ? boardOf(job.plan, take.templates, take.wording)
        : null;
    job.sketch = board
      ? { board, changes: board.changes, errors: [], approved: reached(job, 'assemble') }
      : null;
    job.assembly = board && reached(job, 'preview') ? assemblyOf(board) : null;
    job.finished = board && job.status === 'done' ? finishedOf(board) : null;
    job.updated_at = instant();
  }

  function newTake(
    sessionId: string,
    takeNo: number,
    codex: boolean,
    tier: VideoJob['tier'],
    cap: number | null,
  ): Take {
    const lesson = openedLesson(world, world.switches.classId);
    const runner = codex ? 'codex-cli' : 'claude-cli';
    const limit = video.cap(tier);
    const job: VideoJob = {
      id: `take-${sessionId}-${takeNo}`,
      video_id: `video-${sessionId}`,
      take_no: takeNo,
      session_id: sessionId,
      runner,
      tier,
      model: codex ? 'gpt-5.6-terra' : 'claude-opus-5',
      status: 'running',
      stage: 'plan',
      stop_kind: null,
      stop_detail: null,
      overage_opt_in: false,
      estimate_usd: limit * 0.4,
      cap_usd: codex ? null : (cap ?? limit),
      spent_usd: 0,
      video_spent_usd: 0,
      cap_tokens: codex ? 400_000 : null,
      spent_tokens: codex ? 0 : null,
      video_spent_tokens: codex ? 0 : null,
      cap_used_percent: 0,
      created_at: instant(),
      updated_at: instant(),
      running: true,
      resumable: false,
      revising: false,
      brief: {
        session_id: sessionId,
        lesson_title: lesson.title,
        level: world.switches.beginner ? 'beginner' : 'standard',
        tier,
        runner,
        model: codex ? 'gpt-5.6-terra' : 'claude-opus-5',
        opening: { text: lesson.title, kind: 'title', section: null },
        reword_opening: false,
        focus_section: null,
        shares: [],
        bans: [],
        voice: 'default',
        rejection: null,
      },
      plan: null,
      length: null,
      voice: null,
      voiced: true,
      marks: [],
      approval: null,
      sketch: null,
      assembly: null,
      finished: null,
    };
    const take = { job, templates: {}, wording: {}, timer: null };
    takes.push(take);
    return take;
  }

  function place(take: Take, placement: Placement) {
    const { job } = take;
    Object.assign(job, {
      status: placement.status,
      stage: placement.stage,
      revising: placement.revising ?? false,
    });
    job.running = job.status === 'running';
    job.resumable = ['paused', 'interrupted'].includes(job.status);
    [job.stop_kind, job.stop_detail] = placement.stop ?? [null, null];
    if (job.stop_kind === 'cap') {
      const cap =
        job.cap_usd !== null
          ? `$${job.cap_usd.toFixed(2)}`
          : `${(job.cap_tokens ?? 0).toLocaleString('en')} tokens`;
      job.stop_detail = `This take reached its cap of ${cap}. Raise the cap to go on.`;
    }
    job.voiced = !placement.unvoiced;
    if (placement.edited) take.templates = { f2: 'diagram' };
    job.cap_used_percent = job.cap_usd
      ? Math.round(((job.spent_usd ?? 0) / job.cap_usd) * 100)
      : job.cap_tokens
        ? Math.round(((job.spent_tokens ?? 0) / job.cap_tokens) * 100)
        : null;
    fill(take, placement.long);
  }

  /** What a scenario's take has spent by the point it is placed at: all of its cap when it stopped there. */
  function spend(take: Take, placement: Placement) {
    const { job } = take;
    const atCap = placement.stop?.[0] === 'cap';
    const spent = Math.min(0.15 * (ORDER.indexOf(job.stage) + 1), job.cap_usd ?? 2);
    job.spent_usd = job.video_spent_usd = job.cap_usd === null ? null : atCap ? job.cap_usd : spent;
    if (job.cap_tokens !== null) {
      job.spent_tokens = job.video_spent_tokens = atCap ? job.cap_tokens : 60_000;
    }
    place(take, placement);
  }

  function seed(sessionId: string) {
    if (seeded) return;
    seeded = true;
    const scenario = world.switches.video ?? 'first-time';
    const placement = SCENARIOS[scenario];
    if (!placement) return;
    if (placement.codex && scenario !== 'runner-changed') video.settings.runner = 'codex-cli';
    const tier = placement.tier ?? (placement.codex ? 'template' : 'crafted');
    if (['done', 'watch-dock', 'watch-locked'].includes(scenario)) {
      const first = newTake(sessionId, 1, false, tier, null);
      place(first, {
        status: 'cancelled',
        stage: 'script',
        stop: ['learner', `Turned down for take 2: The opening took too long.`],
      });
      const second = newTake(sessionId, 2, false, tier, null);
      second.job.brief = second.job.brief && {
        ...second.job.brief,
        rejection: { take_no: 1, stage: 'script', reason: 'The opening took too long.' },
      };
      spend(second, placement);
    } else {
      spend(newTake(sessionId, 1, placement.codex ?? false, tier, null), placement);
    }
    for (const take of takes) if (take.job.running) run(take);
  }

  const emitChange = ({ job }: Take) =>
    world.bus.emit('video:changed', {
      id: job.id,
      video_id: job.video_id,
      session_id: job.session_id,
      status: job.status,
      stage: job.stage,
    });

  /** Where a running stage goes when its steps are done. */
  function advance(take: Take) {
    const { job } = take;
    const next: Record<string, [string, string]> = {
      plan: ['awaiting', 'script'],
      voice: ['awaiting', 'script'],
      script: ['awaiting', 'script'],
      sketch: ['awaiting', 'sketch_board'],
      assemble: ['awaiting', 'preview'],
      final: ['done', 'final'],
    };
    const [status, stage] = next[job.stage] ?? ['awaiting', job.stage];
    if (job.revising) job.marks = [];
    place(take, { status, stage });
  }

  function run(take: Take, steps = 4) {
    const started = Date.now();
    let done = 0;
    const step = () => {
      const { job } = take;
      if (!job.running) return;
      done += 1;
      if (job.spent_usd !== null) job.spent_usd = Math.round((job.spent_usd + 0.03) * 100) / 100;
      if (job.spent_tokens !== null) job.spent_tokens += 9_000;
      job.video_spent_usd = job.spent_usd;
      job.video_spent_tokens = job.spent_tokens;
      world.bus.emit('video:progress', {
        id: job.id,
        video_id: job.video_id,
        take_no: job.take_no,
        stage: job.stage,
        meter: {
          spent_usd: job.spent_usd,
          cap_usd: job.cap_usd,
          tokens: job.spent_tokens ?? 52_000 + done * 9_000,
          cap_tokens: job.cap_tokens,
          plan_percent: 3 + done,
          plan_window: 'five_hour',
          elapsed_seconds: Math.round((Date.now() - started) / 1000),
        },
        message: `${job.revising ? 'revising the marked lines' : `working on the ${job.stage.replace('_', ' ')}`} · step ${done} of ${steps}`,
        done,
        total: steps,
      });
      if (done < steps) {
        take.timer = setTimeout(step, tick);
        return;
      }
      take.timer = null;
      advance(take);
      emitChange(take);
    };
    take.timer = setTimeout(step, tick);
  }

  function find(id: string): Take {
    return (
      takes.find((take) => take.job.id === id) ?? refuse('This take is no longer in the preview.')
    );
  }

  function atGate(id: string, stage: string): Take {
    const take = find(id);
    if (take.job.status !== 'awaiting' || take.job.stage !== stage)
      refuse(`This take is not waiting at its ${stage.replace('_', ' ')}.`);
    return take;
  }

  function startStage(take: Take, stage: string, revising = false) {
    if (takes.some((each) => each.job.running && each !== take)) refuse(ONE_AT_A_TIME);
    place(take, { status: 'running', stage, revising });
    run(take);
    emitChange(take);
    return take.job;
  }

  function checkConfirmed(confirmed: Confirmed, tier: VideoJob['tier']) {
    if (confirmed.kind !== 'checkbox-and-cap' || !confirmed.ticked) {
      refuse('What this video asks you to confirm has changed. Read the brief again.');
    }
    const limit = video.cap(tier);
    if (confirmed.cap_usd != null && (confirmed.cap_usd < 1 || confirmed.cap_usd > limit)) {
      refuse(`This video stops at a cap from $1 to $${limit}.`);
    }
  }

  function changeFrame(id: string, change: (take: Take) => void) {
    const take = find(id);
    if (world.focus?.locked) refuse(LOCKED_FRAMES);
    if (!['sketch_board', 'preview'].includes(take.job.stage) || take.job.status !== 'awaiting') {
      refuse('Frames change at the sketch board or the preview.');
    }
    change(take);
    fill(take);
    emitChange(take);
    return take.job;
  }

  function summary({ job }: Take): VideoSummary {
    return {
      id: job.id,
      video_id: job.video_id,
      take_no: job.take_no,
      tier: job.tier,
      runner: job.runner,
      status: job.status,
      stage: job.stage,
      stop_kind: job.stop_kind,
      stop_detail: job.stop_detail,
      title: job.plan?.script.title ?? null,
      cap_usd: job.cap_usd,
      spent_usd: job.spent_usd,
      video_spent_usd: job.video_spent_usd,
      cap_tokens: job.cap_tokens,
      spent_tokens: job.spent_tokens,
      discarded: job.stop_detail === 'Discarded.',
      voiced: job.voiced,
      created_at: job.created_at,
      updated_at: job.updated_at,
    };
  }

  /** The locked scenarios hold the desk shortly after the lesson's videos are first read. */
  function lockOnFirstRead(sessionId: string) {
    const scenario = world.switches.video ?? '';
    if (lockRead || !['locked', 'watch-locked'].includes(scenario)) return;
    lockRead = true;
    setTimeout(() => {
      world.focus = {
        session_id: sessionId,
        course_id: world.switches.classId,
        policy: 'strict',
        locked: true,
      };
      changed(world);
      const { unlock } = world.switches;
      if (unlock !== null) {
        setTimeout(() => {
          world.focus = null;
          changed(world);
        }, unlock);
      }
    }, 600);
  }

  return {
    list_lesson_videos: ({ sessionId }) => {
      seed(sessionId);
      lockOnFirstRead(sessionId);
      return takes
        .filter((take) => take.job.session_id === sessionId)
        .sort(
          (a, b) =>
            b.job.created_at.localeCompare(a.job.created_at) || b.job.take_no - a.job.take_no,
        )
        .map(summary);
    },
    get_video_job: ({ id }) => find(id).job,
    start_video: ({ request }) => {
      const brief = video.brief(request.session_id, request.choices);
      if (brief.blockers.length) refuse(brief.blockers.join(' '));
      if (takes.some((take) => take.job.running)) refuse(ONE_AT_A_TIME);
      checkConfirmed(request.confirmed, brief.chose.tier);
      const number = takes.filter((take) => take.job.session_id === request.session_id).length + 1;
      const take = newTake(
        request.session_id,
        number,
        brief.runner.id === 'codex-cli',
        brief.chose.tier,
        request.confirmed.cap_usd ?? null,
      );
      take.job.overage_opt_in = request.overage_opt_in ?? false;
      place(take, { status: 'running', stage: 'plan' });
      run(take);
      emitChange(take);
      return take.job;
    },
    resume_video: ({ request }) => {
      const take = find(request.id);
      const { job } = take;
      if (!job.resumable) refuse('This take has nothing to resume.');
      if (takes.some((each) => each.job.running)) refuse(ONE_AT_A_TIME);
      if (request.cap_usd != null) job.cap_usd = request.cap_usd;
      if (request.cap_tokens != null) job.cap_tokens = request.cap_tokens;
      if (request.overage_opt_in) job.overage_opt_in = true;
      const stillHolds =
        (job.stop_kind === 'cap' &&
          (job.cap_usd !== null
            ? (job.spent_usd ?? 0) >= job.cap_usd
            : (job.spent_tokens ?? 0) >= (job.cap_tokens ?? 0))) ||
        (job.stop_kind === 'overage' && !job.overage_opt_in) ||
        (job.stop_kind === 'lock' && world.focus?.locked);
      if (stillHolds) refuse(job.stop_detail ?? 'The pause still holds.');
      return startStage(take, job.stage);
    },
    approve_script: ({ id, openingConfirmed }) => {
      const take = atGate(id, 'script');
      if (!take.job.voiced) refuse('Voice the script on this machine before approving it.');
      take.job.approval = {
        approved_at: instant(),
        opening_confirmed: openingConfirmed,
        words: String(take.job.plan?.script.lines.length ?? 0),
      };
      return startStage(take, 'sketch');
    },
    edit_script_line: ({ edit }) => {
      const take = atGate(edit.id, 'script');
      const line =
        take.job.plan?.script.lines.find((each) => each.id === edit.line_id) ??
        refuse(`Line ${edit.line_id} is not in the script.`);
      if (edit.spoken != null) {
        line.spoken = edit.spoken;
        line.est_seconds = Math.round(edit.spoken.split(/\s+/).filter(Boolean).length / 2.5);
      }
      if (edit.on_screen != null) line.on_screen = edit.on_screen;
      take.job.voiced = true;
      fill(take);
      emitChange(take);
      return take.job;
    },
    apply_script_cut: ({ id, lineIds }) => {
      const take = atGate(id, 'script');
      const plan = take.job.plan ?? refuse('This take has no script yet.');
      const cut =
        plan.script.cuts.find((each) => each.line_ids.join() === lineIds.join()) ??
        refuse('That cut is not one the script offers.');
      plan.script.lines = plan.script.lines.filter((line) => !cut.line_ids.includes(line.id));
      plan.storyboard.frames = plan.storyboard.frames.filter((frame) =>
        frame.line_ids.some((line) => !cut.line_ids.includes(line)),
      );
      plan.script.cuts = plan.script.cuts.filter((each) => each !== cut);
      fill(take);
      emitChange(take);
      return take.job;
    },
    mark_script_lines: ({ id, marks }) => {
      const take = atGate(id, 'script');
      const seen = new Set<string>();
      for (const mark of marks) {
        if (seen.has(mark.line_id)) refuse(`Line ${mark.line_id} is marked twice.`);
        seen.add(mark.line_id);
        if (mark.note.length >= 500) refuse('Keep each note under 500 characters.');
      }
      take.job.marks = marks;
      emitChange(take);
      return take.job;
    },
    revise_script: ({ id }) => {
      const take = atGate(id, 'script');
      if (take.job.marks.length === 0) refuse('Mark the lines to revise first.');
      return startStage(take, 'script', true);
    },
    approve_sketch: ({ id }) => startStage(atGate(id, 'sketch_board'), 'assemble'),
    render_final_video: ({ id }) => startStage(atGate(id, 'preview'), 'final'),
    set_frame_template: ({ request }) =>
      changeFrame(request.id, (take) => {
        if (!take.job.plan?.storyboard.frames.some((frame) => frame.id === request.frame_id))
          refuse('That frame is not in the board.');
        take.templates = { ...take.templates, [request.frame_id]: request.template };
      }),
    set_frame_words: ({ request }) =>
      changeFrame(request.id, (take) => {
        if (!request.on_screen.trim()) refuse('A frame needs words on screen.');
        if (request.on_screen.length > 120)
          refuse('Keep the words on screen under 120 characters.');
        take.wording = { ...take.wording, [request.line_id]: request.on_screen };
      }),
    new_video_take: ({ request }) => {
      const old = find(request.id);
      const reason = request.reason.trim();
      if (!reason)
        refuse("Say why you're turning this take down; the next take's brief quotes it.");
      if (reason.length >= 1000) refuse('Keep the reason under 1000 characters.');
      if (takes.some((take) => take.job.running && take !== old)) refuse(ONE_AT_A_TIME);
      checkConfirmed(request.confirmed, old.job.tier);
      if (old.job.cap_tokens !== null && (old.job.video_spent_tokens ?? 0) >= old.job.cap_tokens) {
        refuse("This video's token cap is spent over its takes, so a new take can't start.");
      }
      const take = newTake(
        old.job.session_id,
        old.job.take_no + 1,
        old.job.runner === 'codex-cli',
        old.job.tier,
        request.confirmed.cap_usd ?? null,
      );
      if (old.job.status !== 'done') {
        if (old.timer) clearTimeout(old.timer);
        place(old, {
          status: 'cancelled',
          stage: old.job.stage,
          stop: ['learner', `Turned down for take ${take.job.take_no}: ${reason}`],
        });
        emitChange(old);
      }
      take.job.brief = take.job.brief && {
        ...take.job.brief,
        rejection: { take_no: old.job.take_no, stage: old.job.stage, reason },
      };
      place(take, { status: 'running', stage: 'plan' });
      run(take);
      emitChange(take);
      return take.job;
    },
    discard_video: ({ id }) => {
      const video_id = find(id).job.video_id;
      const own = takes.filter((take) => take.job.video_id === video_id);
      if (own.some((take) => take.job.running))
        refuse('A stage of this video is running. Stop it first, then discard the video.');
      for (const take of own) {
        if (take.job.status === 'done' || take.job.status === 'cancelled') continue;
        place(take, {
          status: 'cancelled',
          stage: take.job.stage,
          stop: ['learner', 'Discarded.'],
        });
        emitChange(take);
      }
      return null;
    },
    stop_video_stage: () => {
      const take = takes.find((each) => each.job.running);
      if (!take) return false;
      if (take.timer) clearTimeout(take.timer);
      take.timer = null;
      place(take, {
        status: 'paused',
        stage: take.job.stage,
        stop: ['learner', 'You stopped this stage. Resume it to go on.'],
      });
      emitChange(take);
      return true;
    },
  } satisfies Area;
}

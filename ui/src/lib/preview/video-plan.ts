// The sample video of a lesson: its script, storyboard, narration, sketch board, draft and final.
import type {
  AssemblyView,
  Cut,
  Line,
  Board,
  Finished,
  Length,
  Manifest,
  Plan,
  Template,
  TierTarget,
} from '$lib/api/generated';
import { instant } from './clock';
import type { SeedLesson } from './seed';

const WORDS_PER_SECOND = 2.5;
const TEMPLATES: Template[] = ['title', 'card', 'diagram', 'list', 'quote', 'code', 'chapter'];

const words = (text: string) => text.split(/\s+/).filter(Boolean).length;

/** One spoken line per section of the lesson, from its opening sentence; `long` doubles them. */
export function samplePlan(lesson: SeedLesson, long = false): Plan {
  const sections = lesson.markdown
    .split(/^## /m)
    .slice(1, long ? undefined : 7)
    .map((part) => {
      const [title = '', ...body] = part.split('\n');
      // Prose only: no tables, lists, code or headings.
      const prose = body.filter((line) => /^[A-Za-z*(“"]/.test(line.trim())).join(' ');
      return {
        title,
        said: prose.split(/(?<=[.!?])\s+/).filter((sentence) => sentence.length > 20),
      };
    });
  const chapters = sections.map((section, index) => ({
    id: `c${index + 1}`,
    title: section.title,
  }));
  const sentences = sections.flatMap((section, index) =>
    section.said
      .slice(0, long ? undefined : 4)
      .map((spoken) => ({ chapter: `c${index + 1}`, spoken, title: section.title })),
  );
  const lines = sentences.map((line, index) => ({
    id: `L${index + 1}`,
    chapter: line.chapter,
    spoken: line.spoken,
    on_screen: line.title,
    source: { kind: 'lesson' as const, section: line.title, url: null },
    visual: { kind: index === 0 ? ('title' as const) : ('card' as const), ref: null },
    est_seconds: Math.round(words(line.spoken) / WORDS_PER_SECOND),
  }));
  return {
    script: {
      title: lesson.title,
      hook_line_id: 'L1',
      chapters,
      lines,
      still_open: [],
      bans_checked: [],
      cuts: long ? [lastChapterCut(lines)] : [],
    },
    storyboard: {
      frames: lines.map((line, index) => ({
        id: `f${index + 1}`,
        line_ids: [line.id],
        template: index === 0 ? 'title' : 'card',
        notes: '',
      })),
    },
  };
}

/** The cut a long script offers: its last chapter, which the lesson's exercise covers anyway. */
function lastChapterCut(lines: Line[]): Cut {
  const chapter = lines.at(-1)?.chapter;
  const cut = lines.filter((line) => line.chapter === chapter);
  return {
    line_ids: cut.map((line) => line.id),
    saves_seconds: cut.reduce((sum, line) => sum + line.est_seconds, 0),
    why: 'The last chapter is what the exercise practises; the video can leave it to the exercise.',
  };
}

export function lengthOf(plan: Plan, target: TierTarget, measured: boolean): Length {
  const seconds = plan.script.lines.reduce((sum, line) => sum + line.est_seconds, 0);
  const over = seconds - target.seconds_max;
  const saves = plan.script.cuts.reduce((sum, cut) => sum + cut.saves_seconds, 0);
  return {
    words: plan.script.lines.reduce((sum, line) => sum + words(line.spoken), 0),
    seconds,
    measured,
    seconds_min: target.seconds_min,
    seconds_max: target.seconds_max,
    trim_above: target.seconds_max,
    short: seconds < target.seconds_min,
    trim: over > 0 ? { over_seconds: over, cuts_save_seconds: saves, enough: saves >= over } : null,
  };
}

export function manifestOf(plan: Plan, target: TierTarget): Manifest {
  const clips = plan.script.lines.map((line) => ({
    line_id: line.id,
    file: `voice/${line.id}.wav`,
    audio_seconds: line.est_seconds,
    seconds: line.est_seconds + 0.4,
    key: `${line.id}-${words(line.spoken)}`,
  }));
  return {
    narrator: {
      engine: 'system',
      voice: 'default',
      label: 'System voice',
      narrator: true,
      note: null,
    },
    clips,
    total_seconds: clips.reduce((sum, clip) => sum + clip.seconds, 0),
    seconds_min: target.seconds_min,
    seconds_max: target.seconds_max,
  };
}

export function boardOf(
  plan: Plan,
  templates: Record<string, Template>,
  wording: Record<string, string>,
): Board {
  let at = 0;
  const frames = plan.storyboard.frames.map((frame) => {
    const duration = frame.line_ids.reduce(
      (sum, id) => sum + (plan.script.lines.find((line) => line.id === id)?.est_seconds ?? 0),
      0,
    );
    const start = at;
    at += duration;
    return {
      id: frame.id,
      template: templates[frame.id] ?? frame.template,
      allowed: TEMPLATES,
      line_ids: frame.line_ids,
      start,
      duration,
      at: start + duration / 2,
      snapshot: `sketch/${frame.id}.png`,
      changed: frame.id in templates || frame.line_ids.some((id) => id in wording),
      note: null,
    };
  });
  return {
    frames,
    seconds: at,
    check: { ok: true, errors: 0, warnings: 0, findings: [], elapsed_ms: 840 },
    words: String(plan.script.lines.length),
    changes: { templates, words: wording },
    built_at: instant(),
    elapsed_ms: 2_400,
  };
}

export function assemblyOf(board: Board): AssemblyView {
  return {
    assembly: {
      words: board.words,
      changes: board.changes,
      seconds: board.seconds,
      narration: { input_lufs: -21.3, output_lufs: -16, true_peak_db: -1.5, mode: 'two-pass' },
      check: board.check,
      shots: board.frames.map((frame) => ({
        frame_id: frame.id,
        midpoint: frame.at,
        mid: frame.snapshot,
        settled: frame.start + 0.5,
        end: frame.snapshot,
      })),
      draft: {
        file: 'out/draft.mp4',
        quality: 'draft',
        bytes: 4_800_000,
        seconds: board.seconds,
        summary: null,
        workers: 2,
        elapsed_ms: 9_300,
      },
      built_at: instant(),
      elapsed_ms: 11_200,
    },
    current: true,
  };
}

export function finishedOf(board: Board): Finished {
  return {
    words: board.words,
    changes: board.changes,
    seconds: board.seconds,
    video: {
      file: 'out/final.mp4',
      quality: 'delivery',
      bytes: 18_400_000,
      seconds: board.seconds,
      summary: null,
      workers: 2,
      elapsed_ms: 41_000,
    },
    poster: 'out/poster.jpg',
    exported: null,
    export_error: null,
    finished_at: instant(),
    elapsed_ms: 41_000,
  };
}

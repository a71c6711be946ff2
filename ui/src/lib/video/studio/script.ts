import type { Clip, Length, Line, LineEdit, Mark, VideoScript } from '$lib/api/generated';
import { formatClock, formatSeconds, isKnown, twoDigits } from '$lib/format';
import type { BusyKey } from './session.svelte';

export const WORDS_A_SECOND = 2.54;
const CLIP_PAD_SECONDS = 0.95;
const HOLD_SECONDS = 1;
export const MOST_SPOKEN_WORDS = 30;
export const MOST_SCREEN_WORDS = 12;

export type ScriptLine = Line;
export type Script = VideoScript;

/** Words are runs of non-space characters that hold a letter or a digit: a lone dash is none. */
export function countWords(text: string | null | undefined): number {
  return (text ?? '').split(/\s+/).filter((run) => /[\p{L}\p{N}]/u.test(run)).length;
}

/** A text's words joined by single spaces. */
export function joinedWords(text: string): string {
  return text.trim().split(/\s+/).filter(Boolean).join(' ');
}

export interface LineTime {
  seconds: number;
  measured: boolean;
}

/** How long a line runs: its clip with the hold when voiced, else an estimate from its words. */
export function lineTime(line: ScriptLine, clip: Clip | undefined, voiced: boolean): LineTime {
  if (voiced && clip && isKnown(clip.seconds)) {
    return { seconds: clip.seconds + HOLD_SECONDS, measured: true };
  }
  return { seconds: estimateSeconds(line.spoken), measured: false };
}

export function estimateSeconds(spoken: string): number {
  return countWords(spoken) / WORDS_A_SECOND + CLIP_PAD_SECONDS + HOLD_SECONDS;
}

export function formatLineTime({ seconds, measured }: LineTime): string {
  return measured ? formatSeconds(seconds) : `≈ ${formatSeconds(seconds)}`;
}

/** "L07" for the seventh line; the hook is "HOOK". */
export function lineTag(index: number, hook = false): string {
  return hook ? 'HOOK' : `L${twoDigits(index + 1)}`;
}

export function hookLine(script: Script): ScriptLine | undefined {
  return script.lines.find((line) => line.id === script.hook_line_id) ?? script.lines[0];
}

export interface ScriptChapter {
  chapter: Script['chapters'][number];
  /** The chapter's place in the script, from 1. */
  number: number;
  lines: ScriptLine[];
  seconds: number;
  /** Every line of the chapter runs for its real voice. */
  measured: boolean;
  /** Where in the script the chapter begins, in seconds. */
  start: number;
}

/** The script's chapters in order, each with its lines, how long it runs and where it begins. */
export function scriptChapters(script: Script, times: Map<string, LineTime>): ScriptChapter[] {
  let start = 0;
  return script.chapters.map((chapter, index) => {
    const lines = script.lines.filter((line) => line.chapter === chapter.id);
    const seconds = lines.reduce((sum, line) => sum + (times.get(line.id)?.seconds ?? 0), 0);
    const measured = lines.length > 0 && lines.every((line) => times.get(line.id)?.measured);
    const spans = { chapter, number: index + 1, lines, seconds, measured, start };
    start += seconds;
    return spans;
  });
}

export type LengthState = 'fits' | 'long' | 'short' | 'trim' | 'too-long';

export interface LengthVerdict {
  state: LengthState;
  approvable: boolean;
  cutsEnough: boolean;
  summary: string;
  clock: string;
  target: string;
}

/** How far past its longest a script may run before it is trimmed, in percent. The allowance is
 * the back end's, read from where it says a trim begins. */
export function slackPercent({
  trim_above,
  seconds_max,
}: Pick<Length, 'trim_above' | 'seconds_max'>) {
  return Math.round((trim_above / seconds_max - 1) * 100);
}

/** How the script's length stands against its target; without a length nothing holds it back. */
export function lengthVerdict(length: Length | null | undefined): LengthVerdict | null {
  if (!length) return null;
  const clock = formatClock(length.seconds);
  const target = `${length.seconds_min} to ${length.seconds_max} s`;
  const basis = length.measured ? 'with its real voice' : 'estimated from its words';
  const over = Math.round(((length.seconds - length.seconds_max) / length.seconds_max) * 100);
  const overText = `${clock} ${basis}, ${over}% over the ${length.seconds_max} s target`;
  const slack = slackPercent(length);
  const base = { clock, target };
  if (length.trim) {
    const saved = formatSeconds(length.trim.cuts_save_seconds);
    return length.trim.enough
      ? {
          ...base,
          state: 'trim',
          approvable: false,
          cutsEnough: true,
          summary: `${overText}. The ranked cuts save ${saved}: apply them to bring it within the target before approving.`,
        }
      : {
          ...base,
          state: 'too-long',
          approvable: false,
          cutsEnough: false,
          summary: `${overText}. The ranked cuts save only ${saved}: shorten a line or mark lines for a revision before approving.`,
        };
  }
  if (length.short) {
    return {
      ...base,
      state: 'short',
      approvable: true,
      cutsEnough: false,
      summary: `${clock} ${basis}, under the ${length.seconds_min} s this video should run.`,
    };
  }
  if (length.seconds > length.seconds_max) {
    return {
      ...base,
      state: 'long',
      approvable: true,
      cutsEnough: false,
      summary: `${overText}, within the ${slack}% a script may run over.`,
    };
  }
  return {
    ...base,
    state: 'fits',
    approvable: true,
    cutsEnough: false,
    summary: `${clock} ${basis}, within the ${target} target.`,
  };
}

export interface LengthBar {
  band: [number, number];
  allowance: [number, number];
  mark: number;
}

/** Where the bar's band, allowance and mark sit, as percentages of its scale. */
export function lengthBar(length: Length): LengthBar {
  const scale = Math.max(length.trim_above, length.seconds, length.seconds_max, 1) * 1.08;
  const at = (value: number) => Math.min(Math.max(Math.round((value / scale) * 1000) / 10, 0), 100);
  return {
    band: [at(length.seconds_min), at(length.seconds_max)],
    allowance: [at(length.seconds_max), at(length.trim_above)],
    mark: at(length.seconds),
  };
}

export interface RankedCut {
  rank: number;
  why: string;
  /** The cut's lines that can leave the script, in the cut's order. */
  lines: ScriptLine[];
  saves: number;
  applicable: boolean;
  /** The script's length after the cut, when the length is known. */
  after: number | null;
}

export function rankedCuts(
  script: Script,
  times: Map<string, LineTime>,
  length: Length | null | undefined,
): RankedCut[] {
  const hook = hookLine(script)?.id;
  const byId = new Map(script.lines.map((line) => [line.id, line]));
  return (script.cuts ?? []).map((cut, index) => {
    const lines = cut.line_ids
      .filter((id) => id !== hook)
      .map((id) => byId.get(id))
      .filter((line): line is ScriptLine => !!line);
    const saves = lines.reduce((sum, line) => sum + (times.get(line.id)?.seconds ?? 0), 0);
    return {
      rank: index + 1,
      why: cut.why,
      lines,
      saves,
      applicable: lines.length > 0 && lines.length === cut.line_ids.length,
      after: length ? Math.max(0, length.seconds - saves) : null,
    };
  });
}

export interface SourceChip {
  label: string;
  tooltip: string;
}

/** Where a line's words come from, as its chip says it. */
export function sourceChip(line: ScriptLine, sections: readonly string[]): SourceChip {
  const source = line.source;
  const section = source?.section?.trim() ?? '';
  const place = section
    ? sections.findIndex((title) => title.trim().toLowerCase() === section.toLowerCase()) + 1
    : 0;
  const placeWords = !section ? 'the lesson' : place > 0 ? `§${place} ${section}` : `"${section}"`;
  switch (source?.kind) {
    case 'primary':
      return {
        label: 'Primary source',
        tooltip: source.url
          ? `From a source the lesson cites: ${hostAndPath(source.url)}`
          : 'From a source the lesson cites.',
      };
    case 'analogy':
      return {
        label: 'Analogy',
        tooltip: "The lesson's own analogy, not a claim about the system.",
      };
    case 'simplified':
      return { label: 'Simplified', tooltip: `A simpler wording of ${placeWords}.` };
    default:
      return {
        label: place > 0 ? `From lesson §${place}` : 'From the lesson',
        tooltip: `Said in the lesson, in ${placeWords}.`,
      };
  }
}

function hostAndPath(address: string): string {
  try {
    const url = new URL(address);
    return url.pathname === '/' ? url.host : `${url.host}${url.pathname}`;
  } catch {
    return address;
  }
}

/** What stops an edited line from being saved, in the order the form lists it. */
export function editProblems(spoken: string, onScreen: string): string[] {
  const problems: string[] = [];
  const spokenWords = countWords(spoken);
  if (spokenWords === 0) problems.push('A line says something: write its words.');
  if (spokenWords > MOST_SPOKEN_WORDS) {
    problems.push(
      `A line speaks at most 30 words; this one has ${spokenWords}. Split the thought, or mark the line for a revision.`,
    );
  }
  const screenWords = countWords(onScreen);
  if (screenWords > MOST_SCREEN_WORDS) {
    problems.push(`The screen shows at most 12 words; this has ${screenWords}.`);
  }
  return problems;
}

/** The edit to send: each text only when its words differ from the line's. */
export function lineEdit(
  takeId: string,
  line: ScriptLine,
  spoken: string,
  onScreen: string,
): LineEdit {
  const changed = (typed: string, was: string | null) =>
    joinedWords(typed) === joinedWords(was ?? '') ? null : typed;
  return {
    id: takeId,
    line_id: line.id,
    spoken: changed(spoken, line.spoken),
    on_screen: changed(onScreen, line.on_screen),
  };
}

/** The save button of an edit is open: something changed and nothing blocks it. */
export function editChanged(line: ScriptLine, spoken: string, onScreen: string): boolean {
  return spoken.trim() !== line.spoken.trim() || onScreen.trim() !== (line.on_screen ?? '').trim();
}

/** Every mark the script carries after one line's mark is set (or cleared, with no note). */
export function marksWith(
  marks: readonly Mark[],
  lineId: string,
  note: string | null,
  order: readonly string[],
): Mark[] {
  const others = marks.filter((mark) => mark.line_id !== lineId);
  const next = note === null ? others : [...others, { line_id: lineId, note: joinedWords(note) }];
  return next.toSorted((a, b) => order.indexOf(a.line_id) - order.indexOf(b.line_id));
}

/** When the words were approved, as the record of the approval says it: "Tue 14:05". */
export function approvalTime(approvedAt: string): string {
  return new Intl.DateTimeFormat('en-GB', {
    weekday: 'short',
    hour: '2-digit',
    minute: '2-digit',
    hour12: false,
  }).format(new Date(approvedAt));
}

/** Whether the action in flight saves the line: its edit, its mark, or every mark at once. */
export function savesLine(busy: BusyKey | null, lineId: string): boolean {
  if (!busy) return false;
  if (busy.action === 'edit') return busy.line === lineId;
  if (busy.action === 'marks') return busy.line === lineId || busy.line === null;
  return false;
}

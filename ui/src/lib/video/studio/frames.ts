import type { BoardFrame, Finding, SketchView } from '$lib/api/generated';
import { formatClockFloor, plural, twoDigits } from '$lib/format';
import { words } from '../words';
import { countWords, joinedWords, MOST_SCREEN_WORDS, type Script } from './script';

export const TEMPLATES = {
  title: { label: 'Title', hint: "The video's title, with the opening label under it" },
  chapter: { label: 'Chapter', hint: 'The chapter alone, with no words of its lines' },
  card: { label: 'Card', hint: 'A statement for each line, on a panel' },
  quote: { label: 'Quote', hint: "A source's own words, as the lesson quotes them" },
  list: { label: 'List', hint: 'The lines as tiles side by side' },
  diagram: { label: 'Diagram', hint: "One of the lesson's diagrams, drawn on its plate" },
  code: { label: 'Code', hint: "One of the lesson's code blocks, in a window" },
} as const satisfies Record<string, { label: string; hint: string }>;

export function templateLabel(template: string): string {
  return TEMPLATES[template as keyof typeof TEMPLATES]?.label ?? template;
}

export function templateHint(template: string): string {
  return TEMPLATES[template as keyof typeof TEMPLATES]?.hint ?? '';
}

/** The lowest share of every frame kept for captions. */
export const CAPTION_BAND = 0.17;

export interface TileLine {
  id: string;
  tag: string;
  chapter: string;
  spoken: string;
  /** The words it shows now: the learner's change, else the approved words. */
  shows: string;
  approved: string;
  edited: boolean;
}

export interface FrameTile {
  frame: BoardFrame;
  number: number;
  tag: string;
  label: string;
  choices: { template: string; label: string; hint: string; current: boolean }[];
  lines: TileLine[];
  start: number;
  end: number;
  span: string;
  version: string;
  problems: string[];
}

const BLOCKING_CODES = new Set([
  'font_family_without_font_face',
  'system_font_will_alias',
  'inaccessible_media_url',
  'placeholder_media_url',
]);

export function blocks(finding: Finding): boolean {
  return finding.severity === 'error' || BLOCKING_CODES.has(finding.code);
}

/** The 32-bit FNV-1a hash of a text's UTF-16 code units, as 8 hexadecimal digits. */
export function fnv1a(text: string): string {
  let hash = 2166136261;
  for (let index = 0; index < text.length; index++) {
    hash ^= text.charCodeAt(index);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash.toString(16).padStart(8, '0');
}

/** The tiles of a board, numbered from 1 in its order. */
export function frameTiles(sketch: SketchView, script: Script | null | undefined): FrameTile[] {
  const lines = script?.lines ?? [];
  const chapters = new Map((script?.chapters ?? []).map((chapter) => [chapter.id, chapter.title]));
  const built = sketch.board.changes?.words ?? {};
  const findings = sketch.board.check.findings.filter(blocks);
  return sketch.board.frames.map((frame, index) => {
    const end = frame.start + frame.duration;
    const tileLines = frame.line_ids.flatMap((id) => {
      const at = lines.findIndex((line) => line.id === id);
      const line = lines[at];
      if (!line) return [];
      const approved = line.on_screen ?? '';
      const shows = sketch.changes.words[id] ?? approved;
      return [
        {
          id,
          tag: `L${twoDigits(at + 1)}`,
          chapter: chapters.get(line.chapter) ?? '',
          spoken: line.spoken,
          shows,
          approved,
          edited: shows !== approved,
        },
      ];
    });
    const versionText = [
      frame.snapshot,
      frame.template,
      ...tileLines.map((line) => `${line.id}=${built[line.id] ?? line.approved}`),
    ].join('\n');
    const allowed = [...new Set(frame.allowed)];
    const choices = allowed.includes(frame.template) ? allowed : [frame.template, ...allowed];
    return {
      frame,
      number: index + 1,
      tag: `F${twoDigits(index + 1)}`,
      label: templateLabel(frame.template),
      choices: choices.map((template) => ({
        template,
        label: templateLabel(template),
        hint: templateHint(template),
        current: template === frame.template,
      })),
      lines: tileLines,
      start: frame.start,
      end,
      span: words.frameSpan(formatClockFloor(frame.start), formatClockFloor(end)),
      version: fnv1a(versionText),
      problems: findings
        .filter(
          (finding) => finding.time != null && finding.time >= frame.start && finding.time < end,
        )
        .map((finding) => finding.message),
    };
  });
}

const wordsOf = (text: string) =>
  text
    .toLowerCase()
    .split(/[^\p{L}\p{N}]+/u)
    .filter(Boolean);

/** What stops a line's on-screen words under a template. */
export function screenWordProblems(text: string, template: string, spoken: string): string[] {
  const problems: string[] = [];
  const count = countWords(text);
  if (count > MOST_SCREEN_WORDS) problems.push(words.wordsTooMany(count));
  if (template === 'title' && count > 5) problems.push(words.wordsTitle);
  if (template === 'chapter' && count > 0) problems.push(words.wordsChapter);
  const shown = wordsOf(text);
  if (shown.length >= 4) {
    const said = ` ${wordsOf(spoken).join(' ')} `;
    if (said.includes(` ${shown.join(' ')} `)) problems.push(words.wordsRepeat);
  }
  return problems;
}

/** Why a frame can't take a template, or nothing when it can. */
export function templateRefusal(tile: FrameTile, template: string): string {
  if (template === tile.frame.template) return '';
  if (template === 'title' && tile.lines.some((line) => countWords(line.shows) > 5)) {
    return words.wordsTitle;
  }
  if (template === 'chapter' && tile.lines.some((line) => countWords(line.shows) > 0)) {
    return words.wordsChapter;
  }
  return '';
}

export interface WordChange {
  line_id: string;
  on_screen: string;
}

/** The lines whose typed words differ from what they show now, in the frame's order. */
export function wordChanges(tile: FrameTile, typed: Record<string, string>): WordChange[] {
  return tile.lines.flatMap((line) => {
    const text = typed[line.id];
    if (text === undefined) return [];
    const joined = joinedWords(text);
    return joined === joinedWords(line.shows) ? [] : [{ line_id: line.id, on_screen: joined }];
  });
}

/** Why the sheet's words can't be saved, or nothing when they can. */
export function saveWordsRefusal(
  tile: FrameTile,
  changes: readonly WordChange[],
  atPreview: boolean,
): string {
  if (changes.length === 0) return words.wordsNothingNew;
  const spoken = new Map(tile.lines.map((line) => [line.id, line.spoken]));
  const failing = changes.some(
    (change) =>
      screenWordProblems(change.on_screen, tile.frame.template, spoken.get(change.line_id) ?? '')
        .length > 0,
  );
  if (failing) return words.wordsFix;
  if (atPreview && changes.length > 1) return words.wordsOneAtPreview;
  return '';
}

export interface FrameChange {
  frameId: string;
  kind: 'template' | 'words';
  template?: string;
  lineId?: string;
  step: number;
  steps: number;
  done: number | null;
  total: number | null;
  message: string | null;
}

/** What a frame being built again says while it runs. */
export function changeText(change: FrameChange): string {
  const text = change.message || words.frameChangeStarting;
  return change.kind === 'words' && change.steps > 1
    ? `${words.wordsSaving(change.step, change.steps)} ${text}`
    : text;
}

export interface BoardFact {
  text: string;
  tone: 'ok' | 'warn' | 'bad' | null;
}

/** The board's short facts: frames, length, what the check found and what was changed. */
export function boardFacts(sketch: SketchView, tiles: readonly FrameTile[]): BoardFact[] {
  const frames = sketch.board.frames;
  const blocking = tiles.reduce((sum, tile) => sum + tile.problems.length, 0);
  const problems = Math.max(blocking, sketch.board.check.errors);
  const facts: BoardFact[] = [
    { text: plural(frames.length, 'frame'), tone: null },
    { text: formatClockFloor(sketch.board.seconds), tone: null },
  ];
  if (problems > 0) facts.push({ text: words.checkFound(problems), tone: 'bad' });
  else if (sketch.board.check.warnings > 0) {
    facts.push({ text: words.checkWarned(sketch.board.check.warnings), tone: 'warn' });
  } else facts.push({ text: words.checkPassed, tone: 'ok' });
  const changed = frames.filter((frame) => frame.changed).length;
  if (changed > 0) facts.push({ text: words.framesChanged(changed), tone: null });
  return facts;
}

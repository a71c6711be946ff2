import { twoDigits } from '$lib/format';
import {
  calloutOf,
  diagramDescription,
  knownSection,
  parseHint,
  shownTitle,
  type Level,
} from '$lib/lesson/vocabulary';
import { readMarkdown, type MarkdownReading, type ShownPiece } from '$lib/lesson/markdown/render';
import type { Token, Tokens } from 'marked';
import type { Content, Node, TableCell } from 'pdfmake/interfaces';
import { diagramImage } from './diagram';
import { inlineRuns, linkedRuns, plainText, styleWithin } from './inline';
import { ACCENT, CALLOUT_COLOURS, CONTENT_WIDTH, FAINT, INK, MUTED, PANEL, RULE } from './palette';

/** How the lesson text is laid out; exercise instructions and questions are plain Markdown. */
export interface Mode {
  lesson: boolean;
  level: Level;
}

export const PLAIN: Mode = { lesson: false, level: 'standard' };

export function rule(above = 2, below = 10): Content {
  return {
    canvas: [
      { type: 'line', x1: 0, y1: 0, x2: CONTENT_WIDTH, y2: 0, lineWidth: 0.6, lineColor: RULE },
    ],
    margin: [0, above, 0, below],
  };
}

/** Room that a heading needs below where it starts: its own, and the first lines of its text. */
const HEADING_ROOM = 96;

/** Moves a heading that would end its page, alone or with a line under it, to the next page. */
export function keepHeadingsWithText(node: Node): boolean {
  if (node.headlineLevel !== 1) return false;
  const { pageInnerHeight, verticalRatio } = node.startPosition;
  return pageInnerHeight * (1 - verticalRatio) < HEADING_ROOM;
}

const SECTION_HEAD_SIZE = 16;
/** Where a section's number stands before its title. */
const SECTION_NUMBER_WIDTH = 22;
/** How large code is beside a heading's words: a monospaced face looks the larger. */
const CODE_IN_HEADING = 0.85;

/**
 * A numbered head when it has a number, and a rule under it. Its title's column has the width
 * that is left, as a paragraph has: a column that grows to its longest word runs off the page.
 */
export function sectionHead(
  title: string | Content[],
  number?: string,
  anchor?: string,
  width = CONTENT_WIDTH,
): Content[] {
  const titleText: Content = { text: title, font: 'Display', fontSize: SECTION_HEAD_SIZE };
  const head: Content = number
    ? {
        columns: [
          {
            text: number,
            width: SECTION_NUMBER_WIDTH,
            font: 'Mono',
            fontSize: 8,
            color: ACCENT,
            margin: [0, 6, 0, 0],
          },
          { ...titleText, width: width - SECTION_NUMBER_WIDTH },
        ],
        margin: [0, 18, 0, 4],
        headlineLevel: 1,
      }
    : { ...titleText, margin: [0, 18, 0, 4], headlineLevel: 1 };
  if (anchor) Object.assign(head, { id: anchor });
  return [head, rule(0, 8)];
}

/** A box's one column, of the width it stands in: one that grew to its longest word would not. */
export const WHOLE_WIDTH = ['100%'];

export function panel(body: Content[], colour: string, fill = PANEL): Content {
  return {
    table: { widths: WHOLE_WIDTH, body: [[{ stack: body, fillColor: fill } as TableCell]] },
    layout: {
      hLineWidth: () => 0,
      vLineWidth: (index: number) => (index === 0 ? 2.5 : 0),
      vLineColor: () => colour,
      paddingLeft: () => 8,
      paddingRight: () => 6,
      paddingTop: () => 8,
      paddingBottom: () => 4,
    },
    margin: [0, 2, 0, 9],
  };
}

/** What a panel takes from the width it stands in: its padding, and its rule at the left. */
const PANEL_INSET = 8 + 6 + 2.5;
/** What a list takes from the width it stands in: its margin and its markers. */
const LIST_INSET = 18;
const CODE_INSET = 8 + 8 + 0.5 * 2;
/** JetBrains Mono's advance, in ems: every character of it is as wide as every other. */
const MONO_ADVANCE = 0.6;
/** Begins the rest of a line of code that did not fit on one line of the page. */
export const WRAPPED = '↪';

/**
 * Code as runs of text, each line that is wider than the room cut where it ends and carried on
 * after a mark, where the screen would let it scroll: the page has no edge beyond its edge.
 */
export function codeRuns(code: string, width: number, fontSize: number): Content[] {
  // One character short of the room, so that rounding never makes the writer wrap a line itself.
  const columns = Math.max(8, Math.floor(width / (fontSize * MONO_ADVANCE)) - 1);
  const runs: Content[] = [];
  const lines = code.split('\n');
  for (const [index, line] of lines.entries()) {
    let rest = [...line];
    let room = columns;
    for (;;) {
      if (rest.length <= room) {
        runs.push({ text: rest.join('') + (index < lines.length - 1 ? '\n' : '') });
        break;
      }
      const cut = cutAt(rest, room);
      runs.push(
        { text: `${rest.slice(0, cut).join('')}\n` },
        { text: `${WRAPPED} `, font: 'Inter', color: FAINT },
      );
      rest = rest.slice(cut);
      // The mark and its space take three columns.
      room = columns - 3;
    }
  }
  return runs;
}

/** Where a line too long for the room is cut: after its last space in the room's latter half. */
function cutAt(characters: string[], room: number): number {
  const space = characters.lastIndexOf(' ', room - 1);
  return space >= room / 2 ? space + 1 : room;
}

export function codePanel(code: string, language?: string, width = CONTENT_WIDTH): Content {
  const body: Content[] = [];
  if (language) {
    body.push({
      text: language.toUpperCase(),
      font: 'Mono',
      fontSize: 6.5,
      color: FAINT,
      characterSpacing: 0.6,
      margin: [0, 0, 0, 4],
    });
  }
  body.push({
    text: codeRuns(code, width - CODE_INSET, 8),
    font: 'Mono',
    fontSize: 8,
    lineHeight: 1.3,
    preserveLeadingSpaces: true,
  });
  return {
    table: { widths: WHOLE_WIDTH, body: [[{ stack: body } as TableCell]] },
    layout: {
      hLineWidth: () => 0.5,
      vLineWidth: () => 0.5,
      hLineColor: () => RULE,
      vLineColor: () => RULE,
      paddingLeft: () => 8,
      paddingRight: () => 8,
      paddingTop: () => 6,
      paddingBottom: () => 6,
    },
    margin: [0, 2, 0, 9],
  };
}

/** What laying out one text of Markdown goes by. */
interface Layout {
  mode: Mode;
  reading: MarkdownReading;
  sections: { count: number };
  /** The width the blocks stand in, in points. */
  width: number;
}

/** Lays Markdown out block by block, in a width of the page's or less. */
export async function markdownBlocks(
  markdown: string,
  mode: Mode,
  width = CONTENT_WIDTH,
): Promise<Content[]> {
  const reading = readMarkdown(markdown);
  return blocks(reading.tokens, { mode, reading, sections: { count: 0 }, width });
}

async function blocks(tokens: Token[], layout: Layout) {
  const laid: Content[] = [];
  for (let at = 0; at < tokens.length; at++) {
    const token = tokens[at]!;
    if (token.type === 'heading' && layout.mode.lesson && (token as Tokens.Heading).depth === 2) {
      laid.push(...lessonSection(token as Tokens.Heading, layout, ++layout.sections.count));
      const hint = readingHint(tokens[at + 1], layout.reading);
      if (hint) {
        laid.push({
          text: [
            { text: `~${hint.minutes} min  `, font: 'Mono', fontSize: 7.5, color: ACCENT },
            { text: hint.text, fontSize: 8.5, italics: true, color: MUTED },
          ],
          margin: [0, 0, 0, 8],
        });
        at++;
      }
      continue;
    }
    laid.push(...(await block(token, layout)));
  }
  return laid;
}

/**
 * A lesson's section: a section the desk knows under its plain name, as the screen shows it, in
 * a beginner's words for a beginner; any other with the formatting of its heading.
 */
function lessonSection(heading: Tokens.Heading, layout: Layout, index: number): Content[] {
  const named = plainText(heading.tokens, layout.reading);
  const known = knownSection(named);
  const title = known
    ? shownTitle(named, layout.mode.level)
    : headingRuns(heading.tokens, layout.reading, SECTION_HEAD_SIZE);
  return sectionHead(title, twoDigits(index), known ? `section-${index}` : undefined, layout.width);
}

function readingHint(token: Token | undefined, reading: MarkdownReading) {
  if (token?.type !== 'paragraph') return null;
  const inner = (token as Tokens.Paragraph).tokens;
  if (inner.length !== 1 || inner[0]!.type !== 'em') return null;
  return parseHint(plainText((inner[0] as Tokens.Em).tokens, reading));
}

/** A heading's runs, its code as large as its words, as the screen sets it. */
function headingRuns(tokens: Token[], reading: MarkdownReading, fontSize: number): Content[] {
  return inlineRuns(tokens, reading).map((run) =>
    typeof run === 'object' && 'font' in run && run.font === 'Mono'
      ? { ...run, fontSize: fontSize * CODE_IN_HEADING }
      : run,
  );
}

/**
 * Raw HTML as the text it shows, a line for each line of it that shows any, set as the screen
 * sets it, and its links linked as those of Markdown are.
 */
function htmlRuns(token: Token, reading: MarkdownReading): Content[] {
  const lines: ShownPiece[][] = [[]];
  for (const piece of reading.shownPieces(token)) {
    for (const [index, part] of piece.text.split('\n').entries()) {
      if (index > 0) lines.push([]);
      if (part) lines.at(-1)!.push({ ...piece, text: part });
    }
  }
  const runs: Content[] = [];
  for (const line of lines.map(trimmed).filter((line) => line.length > 0)) {
    if (runs.length > 0) line.unshift({ text: '\n' });
    for (const { text, href, within } of line) {
      runs.push(...linkedRuns([{ text, ...styleWithin(within) }], href));
    }
  }
  return runs;
}

/** The line without the spaces at either end, nor the pieces that held only those. */
function trimmed(line: ShownPiece[]): ShownPiece[] {
  const kept = line.map((piece) => ({ ...piece }));
  while (kept[0] && !kept[0].text.trim()) kept.shift();
  while (kept.at(-1) && !kept.at(-1)!.text.trim()) kept.pop();
  const [first, last] = [kept[0], kept.at(-1)];
  if (first) first.text = first.text.trimStart();
  if (last) last.text = last.text.trimEnd();
  return kept;
}

async function block(token: Token, layout: Layout): Promise<Content[]> {
  const { reading } = layout;
  switch (token.type) {
    case 'heading': {
      const { depth, tokens } = token as Tokens.Heading;
      if (depth === 1) return [];
      const fontSize = depth === 2 ? 13 : depth === 3 ? 11 : 10;
      const text = headingRuns(tokens, reading, fontSize);
      return [{ text, bold: true, fontSize, margin: [0, 12, 0, 4], headlineLevel: 1 }];
    }
    case 'paragraph': {
      const text = inlineRuns((token as Tokens.Paragraph).tokens, reading);
      return [{ text, margin: [0, 0, 0, 7] }];
    }
    case 'list':
      return [await list(token as Tokens.List, layout)];
    case 'blockquote':
      return [await quote(token as Tokens.Blockquote, layout)];
    case 'code': {
      const { text, lang } = token as Tokens.Code;
      const language = lang?.trim().split(/\s/, 1)[0];
      if (language?.toLowerCase() === 'mermaid') return [await diagram(text, layout.width)];
      return [codePanel(text, language, layout.width)];
    }
    case 'table':
      return [table(token as Tokens.Table, reading)];
    case 'hr':
      return [rule()];
    case 'html': {
      const text = htmlRuns(token, reading);
      return text.length > 0 ? [{ text, margin: [0, 0, 0, 7] }] : [];
    }
    case 'space':
      return [];
    default: {
      const text = 'tokens' in token ? inlineRuns(token.tokens as Token[], reading) : [];
      return text.length > 0 ? [{ text, margin: [0, 0, 0, 7] }] : [];
    }
  }
}

async function list(token: Tokens.List, layout: Layout): Promise<Content> {
  const inner: Layout = { ...layout, width: layout.width - LIST_INSET };
  const items: Content[] = [];
  for (const item of token.items) {
    const parts: Content[] = [];
    // A task's box, which the screen shows before the item's text.
    let box: Content[] = [];
    for (const part of item.tokens) {
      if (part.type === 'checkbox') {
        box = [{ text: layout.reading.shownText(part) }];
      } else if (part.type === 'text') {
        const text = part as Tokens.Text;
        const runs = text.tokens
          ? inlineRuns(text.tokens, layout.reading)
          : [{ text: layout.reading.shownText(text) }];
        parts.push({ text: [...box, ...runs] });
        box = [];
      } else if (part.type === 'code') {
        parts.push({
          text: codeRuns((part as Tokens.Code).text, inner.width, 8.2),
          font: 'Mono',
          fontSize: 8.2,
          preserveLeadingSpaces: true,
          margin: [0, 3, 0, 3],
        });
      } else {
        parts.push(...(await block(part, inner)));
      }
    }
    items.push({ stack: parts });
  }
  const start = typeof token.start === 'number' && token.start > 1 ? token.start : undefined;
  return token.ordered
    ? { ol: items, start, markerColor: ACCENT, margin: [2, 0, 0, 8] }
    : { ul: items, markerColor: ACCENT, margin: [2, 0, 0, 8] };
}

async function quote(token: Tokens.Blockquote, layout: Layout) {
  const inner: Layout = { ...layout, width: layout.width - PANEL_INSET };
  const [first, ...rest] = token.tokens;
  const opening = first?.type === 'paragraph' ? (first as Tokens.Paragraph).tokens : [];
  const label =
    opening[0]?.type === 'strong'
      ? calloutOf(plainText((opening[0] as Tokens.Strong).tokens, layout.reading))
      : undefined;
  if (!layout.mode.lesson || !label) {
    return panel(await blocks(token.tokens, inner), CALLOUT_COLOURS.evidence);
  }
  const colour = CALLOUT_COLOURS[label.kind];
  const remainder = [...opening.slice(1)];
  if (remainder[0]?.type === 'text') {
    const text = remainder[0] as Tokens.Text;
    remainder[0] = { ...text, text: text.text.replace(/^:\s*/, ''), tokens: undefined };
  }
  const lead: Content = {
    text: [
      {
        text: label.label.toUpperCase(),
        font: 'Mono',
        fontSize: 7,
        color: colour,
        background: '#ffffff',
        characterSpacing: 0.6,
      },
      { text: '  ' },
      ...inlineRuns(remainder, layout.reading),
    ],
    fontSize: 9.5,
    margin: [0, 0, 0, 4],
  };
  return panel([lead, ...(await blocks(rest, inner))], colour);
}

function table(token: Tokens.Table, reading: MarkdownReading): Content {
  // Shares of the width it stands in, as a paragraph has its width: a column that grew to its
  // longest word would push the others off the page, where one of a set width breaks the word.
  const widths = token.header.map(() => `${100 / token.header.length}%`);
  const head = token.header.map((cell): TableCell => ({
    text: inlineRuns(cell.tokens, reading),
    bold: true,
    fontSize: 8,
    color: MUTED,
    fillColor: PANEL,
  }));
  const rows = token.rows.map((row) =>
    row.map((cell): TableCell => ({ text: inlineRuns(cell.tokens, reading), fontSize: 9 })),
  );
  return {
    table: { headerRows: 1, widths, body: [head, ...rows] },
    layout: {
      hLineWidth: () => 0.5,
      vLineWidth: () => 0.5,
      hLineColor: () => RULE,
      vLineColor: () => RULE,
      paddingTop: () => 4,
      paddingBottom: () => 4,
    },
    margin: [0, 0, 0, 10],
  };
}

/** A diagram's source beneath a label, set where its picture could not be drawn. */
function diagramSource(label: string, source: string, width: number): Content[] {
  return [
    { text: label, font: 'Mono', fontSize: 7, color: MUTED, margin: [0, 0, 0, 3] },
    {
      text: codeRuns(source, width, 7.5),
      font: 'Mono',
      fontSize: 7.5,
      color: MUTED,
      preserveLeadingSpaces: true,
    },
  ];
}

async function diagram(source: string, width: number): Promise<Content> {
  const drawn = await diagramImage(source);
  if (drawn) {
    const shown = Math.min(drawn.width * 0.75, width);
    const height = (drawn.height * shown) / drawn.width;
    const description = diagramDescription(source);
    const lines = description.split('\n').length;
    return {
      stack: [
        { image: drawn.dataUrl, width: shown, alignment: 'center' },
        // The picture says nothing to a screen reader, so its words lie unseen over it.
        {
          text: description,
          fontSize: Math.max(1, Math.min(6, height / (lines * 1.25))),
          opacity: 0,
          relativePosition: { x: (width - shown) / 2, y: -height },
        },
      ],
      margin: [0, 6, 0, 8],
    };
  }
  return {
    stack: diagramSource(
      'DIAGRAM · could not be drawn for print; its source follows',
      source,
      width,
    ),
    margin: [0, 4, 0, 8],
  };
}

export { INK };

import { twoDigits } from '$lib/format';
import {
  calloutOf,
  diagramDescription,
  knownSection,
  parseHint,
  type Level,
} from '$lib/lesson/vocabulary';
import { Lexer, type Token, type Tokens } from 'marked';
import type { Content, Node, TableCell } from 'pdfmake/interfaces';
import { diagramImage } from './diagram';
import { decodeEntities, inlineRuns } from './inline';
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

/** A numbered head when it has a number, and a rule under it. */
/** Room that a heading needs below where it starts: its own, and the first lines of its text. */
const HEADING_ROOM = 96;

/** Moves a heading that would end its page, alone or with a line under it, to the next page. */
export function keepHeadingsWithText(node: Node): boolean {
  if (node.headlineLevel !== 1) return false;
  const { pageInnerHeight, verticalRatio } = node.startPosition;
  return pageInnerHeight * (1 - verticalRatio) < HEADING_ROOM;
}

export function sectionHead(title: string, number?: string, anchor?: string): Content[] {
  const titleText: Content = { text: title, font: 'Display', fontSize: 16 };
  const head: Content = number
    ? {
        columns: [
          {
            text: number,
            width: 22,
            font: 'Mono',
            fontSize: 8,
            color: ACCENT,
            margin: [0, 6, 0, 0],
          },
          { ...titleText, width: '*' },
        ],
        margin: [0, 18, 0, 4],
        headlineLevel: 1,
      }
    : { ...titleText, margin: [0, 18, 0, 4], headlineLevel: 1 };
  if (anchor) Object.assign(head, { id: anchor });
  return [head, rule(0, 8)];
}

export function panel(body: Content[], colour: string, fill = PANEL): Content {
  return {
    table: { widths: ['*'], body: [[{ stack: body, fillColor: fill } as TableCell]] },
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

export function codePanel(code: string, language?: string): Content {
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
    text: code,
    font: 'Mono',
    fontSize: 8,
    lineHeight: 1.3,
    preserveLeadingSpaces: true,
  });
  return {
    table: { widths: ['*'], body: [[{ stack: body } as TableCell]] },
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

/** Lays Markdown out block by block. */
export async function markdownBlocks(markdown: string, mode: Mode): Promise<Content[]> {
  return blocks(new Lexer().lex(markdown), mode, { count: 0 });
}

async function blocks(tokens: Token[], mode: Mode, sections: { count: number }) {
  const laid: Content[] = [];
  for (let at = 0; at < tokens.length; at++) {
    const token = tokens[at]!;
    if (token.type === 'heading' && mode.lesson && (token as Tokens.Heading).depth === 2) {
      laid.push(...lessonSection(token as Tokens.Heading, mode, ++sections.count));
      const hint = readingHint(tokens[at + 1]);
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
    laid.push(...(await block(token, mode, sections)));
  }
  return laid;
}

function lessonSection(heading: Tokens.Heading, mode: Mode, index: number): Content[] {
  const known = knownSection(heading.text);
  const title =
    known && mode.level === 'beginner' ? known.beginnerTitle : decodeEntities(heading.text);
  return sectionHead(title, twoDigits(index), known ? `section-${index}` : undefined);
}

function readingHint(token: Token | undefined) {
  if (token?.type !== 'paragraph') return null;
  const inner = (token as Tokens.Paragraph).tokens;
  if (inner.length !== 1 || inner[0]!.type !== 'em') return null;
  return parseHint((inner[0] as Tokens.Em).text);
}

async function block(token: Token, mode: Mode, sections: { count: number }): Promise<Content[]> {
  switch (token.type) {
    case 'heading': {
      const { depth, tokens } = token as Tokens.Heading;
      if (depth === 1) return [];
      const fontSize = depth === 2 ? 13 : depth === 3 ? 11 : 10;
      return [
        { text: inlineRuns(tokens), bold: true, fontSize, margin: [0, 12, 0, 4], headlineLevel: 1 },
      ];
    }
    case 'paragraph':
      return [{ text: inlineRuns((token as Tokens.Paragraph).tokens), margin: [0, 0, 0, 7] }];
    case 'list':
      return [await list(token as Tokens.List, mode, sections)];
    case 'blockquote':
      return [await quote(token as Tokens.Blockquote, mode, sections)];
    case 'code': {
      const { text, lang } = token as Tokens.Code;
      const language = lang?.trim().split(/\s/, 1)[0];
      if (language?.toLowerCase() === 'mermaid') return [await diagram(text)];
      return [codePanel(text, language)];
    }
    case 'table':
      return [table(token as Tokens.Table)];
    case 'hr':
      return [rule()];
    case 'html':
      return [{ text: (token as Tokens.HTML).text, font: 'Mono', fontSize: 8, color: MUTED }];
    case 'space':
      return [];
    default:
      return 'text' in token && typeof token.text === 'string'
        ? [{ text: decodeEntities(token.text), margin: [0, 0, 0, 7] }]
        : [];
  }
}

async function list(token: Tokens.List, mode: Mode, sections: { count: number }): Promise<Content> {
  const items: Content[] = [];
  for (const item of token.items) {
    const parts: Content[] = [];
    for (const part of item.tokens) {
      if (part.type === 'text') {
        const text = part as Tokens.Text;
        parts.push({ text: text.tokens ? inlineRuns(text.tokens) : decodeEntities(text.text) });
      } else if (part.type === 'code') {
        parts.push({
          text: (part as Tokens.Code).text,
          font: 'Mono',
          fontSize: 8.2,
          preserveLeadingSpaces: true,
          margin: [0, 3, 0, 3],
        });
      } else {
        parts.push(...(await block(part, mode, sections)));
      }
    }
    items.push({ stack: parts });
  }
  const start = typeof token.start === 'number' && token.start > 1 ? token.start : undefined;
  return token.ordered
    ? { ol: items, start, markerColor: ACCENT, margin: [2, 0, 0, 8] }
    : { ul: items, markerColor: ACCENT, margin: [2, 0, 0, 8] };
}

async function quote(token: Tokens.Blockquote, mode: Mode, sections: { count: number }) {
  const [first, ...rest] = token.tokens;
  const opening = first?.type === 'paragraph' ? (first as Tokens.Paragraph).tokens : [];
  const label =
    opening[0]?.type === 'strong' ? calloutOf((opening[0] as Tokens.Strong).text) : undefined;
  if (!mode.lesson || !label) {
    return panel(await blocks(token.tokens, mode, sections), CALLOUT_COLOURS.evidence);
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
      ...inlineRuns(remainder),
    ],
    fontSize: 9.5,
    margin: [0, 0, 0, 4],
  };
  return panel([lead, ...(await blocks(rest, mode, sections))], colour);
}

function table(token: Tokens.Table): Content {
  const widths = token.header.map(() => '*');
  const head = token.header.map((cell): TableCell => ({
    text: inlineRuns(cell.tokens),
    bold: true,
    fontSize: 8,
    color: MUTED,
    fillColor: PANEL,
  }));
  const rows = token.rows.map((row) =>
    row.map((cell): TableCell => ({ text: inlineRuns(cell.tokens), fontSize: 9 })),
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
function diagramSource(label: string, source: string): Content[] {
  return [
    { text: label, font: 'Mono', fontSize: 7, color: MUTED, margin: [0, 0, 0, 3] },
    { text: source, font: 'Mono', fontSize: 7.5, color: MUTED, preserveLeadingSpaces: true },
  ];
}

async function diagram(source: string): Promise<Content> {
  const drawn = await diagramImage(source);
  if (drawn) {
    const width = Math.min(drawn.width * 0.75, CONTENT_WIDTH);
    const height = (drawn.height * width) / drawn.width;
    const description = diagramDescription(source);
    const lines = description.split('\n').length;
    return {
      stack: [
        { image: drawn.dataUrl, width, alignment: 'center' },
        // The picture says nothing to a screen reader, so its words lie unseen over it.
        {
          text: description,
          fontSize: Math.max(1, Math.min(6, height / (lines * 1.25))),
          opacity: 0,
          relativePosition: { x: (CONTENT_WIDTH - width) / 2, y: -height },
        },
      ],
      margin: [0, 6, 0, 8],
    };
  }
  return {
    stack: diagramSource('DIAGRAM · could not be drawn for print; its source follows', source),
    margin: [0, 4, 0, 8],
  };
}

export { INK };

import type { Content, TDocumentDefinitions } from 'pdfmake/interfaces';

/** The characters each font family holds, by code point. */
export type Held = Readonly<Record<string, ReadonlySet<number>>>;

/** Where a family lacks a character, these are tried in turn. */
const FALLBACKS = ['Inter', 'Mono', 'Symbols'];

/** Drawn where no font holds a character, so that no text is ever a blank. */
export const STAND_IN = '□';

/** Line breaks and tabs, which the writer lays out itself. */
function laysOut(code: number): boolean {
  return code < 0x20;
}

/**
 * Joiners, direction marks and overrides, variation selectors, a byte order mark: characters
 * that only steer how others are shown, and have no shape of their own.
 */
const DRAWS_NOTHING = /^\p{Default_Ignorable_Code_Point}$/u;

interface Piece {
  text: string;
  font: string;
}

/** Every character of a text in a family that holds it. */
class Fitting {
  readonly unheld = new Set<string>();

  constructor(private readonly held: Held) {}

  private fontFor(code: number, font: string): string | null {
    if (this.held[font]?.has(code)) return font;
    return FALLBACKS.find((family) => this.held[family]?.has(code)) ?? null;
  }

  /** The text in runs of one font each; null when its own font holds all of it. */
  pieces(text: string, font: string): Piece[] | null {
    const pieces: Piece[] = [];
    let changed = false;
    for (const character of text) {
      const code = character.codePointAt(0)!;
      let drawn = character;
      let by = laysOut(code) ? font : this.fontFor(code, font);
      if (by === null && DRAWS_NOTHING.test(character)) {
        // A font without it would draw its shape for a missing character.
        changed = true;
        continue;
      }
      if (by === null) {
        this.unheld.add(character);
        drawn = STAND_IN;
        by = this.fontFor(STAND_IN.codePointAt(0)!, font) ?? font;
      }
      if (by !== font || drawn !== character) changed = true;
      const last = pieces.at(-1);
      if (last?.font === by) last.text += drawn;
      else pieces.push({ text: drawn, font: by });
    }
    return changed ? pieces : null;
  }

  /** A run in a line of runs, as runs beside each other: a run nested in a run loses its style. */
  inline(run: Content, font: string): Content[] {
    if (typeof run === 'string') {
      const pieces = this.pieces(run, font);
      return pieces ? pieces.map((piece) => leaf(piece, font, {})) : [run];
    }
    const record = run as unknown as Record<string, unknown>;
    if (!record || typeof record !== 'object' || Array.isArray(record)) return [run];
    const own = (record.font as string | undefined) ?? font;
    if (Array.isArray(record.text)) {
      const text = (record.text as Content[]).flatMap((inner) => this.inline(inner, own));
      return [{ ...record, text } as unknown as Content];
    }
    if (typeof record.text !== 'string') return [run];
    const pieces = this.pieces(record.text, own);
    return pieces ? pieces.map((piece) => leaf(piece, own, record)) : [run];
  }

  node(node: Content, font: string): Content {
    if (typeof node === 'string') {
      const pieces = this.pieces(node, font);
      return pieces ? { text: pieces.map((piece) => leaf(piece, font, {})) } : node;
    }
    if (Array.isArray(node)) return node.map((child: Content) => this.node(child, font));
    const record = node as unknown as Record<string, unknown>;
    if (!record || typeof record !== 'object') return node;
    const own = (record.font as string | undefined) ?? font;
    const fitted: Record<string, unknown> = { ...record };
    if (typeof record.text === 'string') {
      const pieces = this.pieces(record.text, own);
      if (!pieces) return node;
      fitted.text = pieces.map((piece) => leaf(piece, own, {}));
    } else if (Array.isArray(record.text)) {
      fitted.text = (record.text as Content[]).flatMap((run) => this.inline(run, own));
    } else {
      for (const key of ['stack', 'columns', 'ul', 'ol'] as const) {
        if (Array.isArray(record[key])) fitted[key] = this.node(record[key] as Content[], own);
      }
      const table = record.table as { body?: Content[][] } | undefined;
      if (table?.body) {
        fitted.table = { ...table, body: table.body.map((row) => this.node(row, own)) };
      }
    }
    return fitted as unknown as Content;
  }
}

/** A piece as a run of its own, with the style of the run it came from. */
function leaf(piece: Piece, font: string, run: object): Content {
  const own = piece.font === font ? { text: piece.text } : { text: piece.text, font: piece.font };
  return { ...run, ...own } as Content;
}

/**
 * The document with every character set in a font that holds it, its own family's first, and a
 * stand-in for those that no font holds; `unheld` fills with those as the pages are laid out.
 */
export function fitToFonts(
  definition: TDocumentDefinitions,
  held: Held,
): { definition: TDocumentDefinitions; unheld: ReadonlySet<string> } {
  const fitting = new Fitting(held);
  const base = (definition.defaultStyle?.font as string | undefined) ?? 'Roboto';
  const fitted: TDocumentDefinitions = {
    ...definition,
    content: fitting.node(definition.content, base),
  };
  for (const key of ['header', 'footer'] as const) {
    const margin = definition[key];
    if (typeof margin === 'function') {
      fitted[key] = ((...args: Parameters<typeof margin>) => {
        const laid = (margin as (...given: typeof args) => Content | null)(...args);
        return laid === null || laid === undefined ? laid : fitting.node(laid, base);
      }) as typeof margin;
    } else if (margin) {
      fitted[key] = fitting.node(margin, base) as typeof margin;
    }
  }
  return { definition: fitted, unheld: fitting.unheld };
}

/** What the export says of characters the PDF could not draw; empty when there are none. */
export function unheldNote(unheld: Iterable<string>): string {
  const characters = [...unheld];
  if (characters.length === 0) return '';
  const named = characters.slice(0, 12).join(' ');
  const more = characters.length > 12 ? ` and ${characters.length - 12} more` : '';
  return ` No font of the PDF draws ${named}${more}: each stands there as ${STAND_IN}.`;
}

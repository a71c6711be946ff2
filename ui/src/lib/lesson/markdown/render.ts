import {
  Marked,
  Renderer,
  type MarkedExtension,
  type Token,
  type TokensList,
  type Tokens,
} from 'marked';
import { DRAWING_TAGS, KEPT_TAGS, sanitiseText } from './sanitise';

/** The reader that every screen's Markdown is read with: what its tokens are depends on it. */
function readerOf(markdown: string): { reader: Marked; pairTags: (tokens: Token[]) => void } {
  const tags = writtenTags(markdown);
  return { reader: new Marked(blocks, gaps, tags.extension), pairTags: tags.pair };
}

/** Turns Markdown from anywhere into nodes that are safe to show. Diagrams are left to be drawn. */
export function renderMarkdown(markdown: string, { inline = false } = {}): DocumentFragment {
  const parser = readerOf(markdown).reader;
  const html = inline
    ? parser.parseInline(markdown, { async: false })
    : parser.parse(markdown, { async: false });
  const fragment = sanitiseText(html);
  for (const diagram of fragment.querySelectorAll('.mermaid-block')) {
    diagram.setAttribute('role', 'img');
    diagram.setAttribute('aria-busy', 'true');
    diagram.setAttribute('aria-label', 'diagram (rendering)');
  }
  // What may scroll sideways must be within reach of the keyboard.
  for (const scroller of fragment.querySelectorAll('pre, .table-frame'))
    scroller.setAttribute('tabindex', '0');
  return fragment;
}

/**
 * A stretch of the text that the screen shows, with the address of the link it is in and the
 * names of the elements around it that set how it looks, the outermost first.
 */
export interface ShownPiece {
  text: string;
  href?: string;
  within?: string[];
}

/** Markdown as the screen reads it, for a reader that lays it out otherwise, such as print. */
export interface MarkdownReading {
  tokens: TokensList;
  /**
   * The text that the screen shows for a token that holds no inline tokens of its own: a code
   * span as written, entities in prose decoded, a tag that is markup as the text it holds.
   */
  shownText(token: Token): string;
  /**
   * The same text in pieces, each with the address that a link written as HTML gives it and the
   * elements it stands in.
   */
  shownPieces(token: Token): ShownPiece[];
  /** The element that a tag written as HTML opens, as the screen keeps it; none for text. */
  tagOpened(token: Token): Element | undefined;
  /** The address that a tag written as HTML opens a link to, as the screen keeps it. */
  linkOpened(token: Token): string | undefined;
}

export function readMarkdown(markdown: string): MarkdownReading {
  const { reader, pairTags } = readerOf(markdown);
  const tokens = reader.lexer(markdown);
  pairTags(tokens);
  const walk = reader.defaults.walkTokens;
  if (walk) reader.walkTokens(tokens, walk);
  const html = (token: Token) => reader.Parser.parseInline([token], reader.defaults);
  // Each token is read once, however often the print asks what it shows or opens.
  const piecesRead = new WeakMap<Token, ShownPiece[]>();
  const shownPieces = (token: Token): ShownPiece[] => {
    if (!piecesRead.has(token)) piecesRead.set(token, piecesShown(token));
    return piecesRead.get(token)!;
  };
  const piecesShown = (token: Token): ShownPiece[] => {
    const shown = html(token);
    // Only a reference or a tag reads otherwise than it is written.
    if (!/[&<]/.test(shown)) return [{ text: shown }];
    // What the sanitiser keeps of markup written in the Markdown; the renderer's own only
    // wraps text that it escaped.
    const written = token.type === 'html' || token.type === 'image';
    return piecesOf(written ? sanitiseText(shown) : inert(shown));
  };
  const tagsRead = new WeakMap<Token, Element | undefined>();
  const tagOpened = (token: Token): Element | undefined => {
    if (token.type !== 'html' || !/^<[a-z]/i.test(token.raw)) return undefined;
    if (!tagsRead.has(token)) {
      tagsRead.set(token, sanitiseText(html(token)).firstElementChild ?? undefined);
    }
    return tagsRead.get(token);
  };
  return {
    tokens,
    shownPieces,
    tagOpened,
    linkOpened(token) {
      const opened = tagOpened(token);
      return opened?.localName === 'a' ? (opened.getAttribute('href') ?? undefined) : undefined;
    },
    shownText: (token) =>
      shownPieces(token)
        .map(({ text }) => text)
        .join(''),
  };
}

let template: HTMLTemplateElement | undefined;

/** Markup as nodes that never run, load or show anything: a template's content. */
function inert(html: string): DocumentFragment {
  template ??= document.createElement('template');
  template.innerHTML = html;
  return template.content;
}

/** The elements that the screen sets on lines of their own, such as a summary above its body. */
const BLOCKS = new Set([
  ...['BLOCKQUOTE', 'CAPTION', 'DD', 'DETAILS', 'DIV', 'DL', 'DT', 'FIGCAPTION', 'FIGURE', 'HR'],
  ...['H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'LI', 'OL', 'P', 'PRE', 'SUMMARY', 'TABLE', 'TR', 'UL'],
]);

/** The marks that the screen sets around a quotation, which its text does not hold. */
const QUOTES = ['“', '”'];

/**
 * A fragment's text, with its line breaks: each block on a line of its own, cells apart, and a
 * quotation in its marks. Each piece carries the address of the link around it, and the names
 * of the elements it stands in.
 */
function piecesOf(node: Node, href?: string, within: string[] = []): ShownPiece[] {
  const piece = (text: string): ShownPiece => ({
    text,
    ...(href !== undefined && { href }),
    ...(within.length > 0 && { within }),
  });
  if (node.nodeType === Node.TEXT_NODE) return [piece(node.textContent ?? '')];
  if (node.nodeName === 'BR') return [piece('\n')];
  const link = node.nodeName === 'A' ? ((node as Element).getAttribute('href') ?? href) : href;
  const around = node instanceof Element ? [...within, node.localName] : within;
  const inner = Array.from(node.childNodes, (child) => piecesOf(child, link, around)).flat();
  if (BLOCKS.has(node.nodeName)) {
    return inner.some(({ text }) => text) ? [piece('\n'), ...inner, piece('\n')] : [];
  }
  if (node.nodeName === 'Q' && inner.some(({ text }) => text)) {
    return [piece(QUOTES[0]!), ...inner, piece(QUOTES[1]!)];
  }
  return node.nodeName === 'TD' || node.nodeName === 'TH' ? [...inner, piece(' ')] : inner;
}

function escapeHtml(text: string): string {
  return text.replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;');
}

function fencedBlock({ text, lang }: Tokens.Code): string {
  const language = lang?.trim().split(/\s/, 1)[0]?.toLowerCase();
  if (language === 'mermaid') {
    // Encoded, because the sanitiser drops an attribute that holds "-->", as most diagrams do.
    const source = encodeURIComponent(text.replace(/\p{Surrogate}/gu, '\uFFFD'));
    return `<div class="mermaid-block" data-mermaid="${source}"><p>rendering diagram…</p></div>`;
  }
  const caption = `<figcaption>${escapeHtml(language || 'code')}</figcaption>`;
  return `<figure class="code-frame">${caption}<pre><code>${escapeHtml(text)}</code></pre></figure>`;
}

const blocks: MarkedExtension = {
  renderer: {
    code: fencedBlock,
    checkbox: ({ checked }) => (checked ? '☑ ' : '☐ '),
    table(token) {
      return `<div class="table-frame">${Renderer.prototype.table.call(this, token)}</div>`;
    },
  },
};

/** Three or more underscores are a gap to fill in, and never the ends of an emphasis. */
const gaps: MarkedExtension = {
  tokenizer: { emStrong: (source) => (source.startsWith('___') ? undefined : false) },
  hooks: { emStrongMask: (source) => source.replace(/_{3,}/g, (gap) => 'a'.repeat(gap.length)) },
};

/** The kept tags by the names that HTML reads, which are in lower case. */
const KEPT_NAMES = new Set(KEPT_TAGS.map((tag) => tag.toLowerCase()));

/** A tag as HTML reads it, by the name it gives in any case, and the rest of it. */
const TAG = /^ {0,3}<(\/?)(\w+)((?:[\s/][^<>]*)?)>/;
/** Each stretch of written HTML that could be a tag, a comment or a stray `<`. */
const TAG_LIKE = /<[^<>]*>?/g;

/**
 * Lets through the tags that are really markup, and leaves all others as the text they are:
 * `Array<string>`, a `<form>`, the `<div>` that a question asks about and never closes, or the
 * `List<A>` of a lesson that also has a real `<A href>` link. A tag that wraps words is markup
 * only where it is opened and closed as a pair; a name closed elsewhere pairs it with nothing.
 */
function writtenTags(markdown: string): {
  extension: MarkedExtension;
  pair: (tokens: Token[]) => void;
} {
  // A tag's name is read as HTML reads it, whatever its case: `<A HREF>` is a link.
  const namesOf = (tags: RegExp) =>
    new Set(Array.from(markdown.matchAll(tags), ([, name = '']) => name.toLowerCase()));
  const opened = namesOf(/<(\w+)[\s/>]/g);
  const closed = namesOf(/<\/(\w+)\s*>/g);

  /** Whether a tag may be markup, before the lesson's tags are paired: it gives up no text. */
  function mayBeMarkup(source: string): boolean {
    const [, , written = '', rest = ''] = TAG.exec(source) ?? [];
    const name = written.toLowerCase();
    return (
      KEPT_NAMES.has(name) && (standsAlone(name, rest) || (opened.has(name) && closed.has(name)))
    );
  }

  /** By each token of written HTML, whether each of its tags is markup, in order. */
  const markup = new WeakMap<Token, boolean[]>();

  const pair = (tokens: Token[]) => pairTags(tokens, markup);

  // False hands over to the standard rule; undefined says that no tag starts here.
  const onlyMarkup = (source: string) => (mayBeMarkup(source) ? false : undefined);
  const extension: MarkedExtension = {
    tokenizer: { html: onlyMarkup, tag: onlyMarkup },
    hooks: {
      processAllTokens(tokens) {
        pair(tokens);
        return tokens;
      },
    },
    renderer: {
      html(token) {
        const kept = markup.get(token) ?? [];
        let at = 0;
        return token.text.replace(TAG_LIKE, (tag) => (kept[at++] ? tag : escapeHtml(tag)));
      },
    },
    walkTokens(token) {
      // Text inside a written <code> or <kbd> would otherwise pass as HTML.
      if (token.type === 'text') token.escaped = false;
    },
  };
  return { extension, pair };
}

/** The drawing's elements by the names that HTML reads. */
const DRAWING_NAMES = new Set(DRAWING_TAGS.map((tag) => tag.toLowerCase()));

/**
 * A tag that holds no words, as HTML reads it: a line break, a rule, a picture, or a drawing's
 * element that closes itself. HTML ignores the `/` of any other tag, such as `<b/>`, which opens
 * what follows it as `<b>` does.
 */
function standsAlone(name: string, rest: string): boolean {
  if (name === 'img') return rest !== '';
  return name === 'br' || name === 'hr' || (DRAWING_NAMES.has(name) && rest.endsWith('/'));
}

/**
 * Reads every tag written as HTML in the order the lesson has them, and notes as markup those of
 * the kept names that stand alone, and each closing tag with the nearest opening one of its name
 * that is still open before it. The rest stay text.
 */
function pairTags(tokens: Token[], markup: WeakMap<Token, boolean[]>): void {
  const open: { name: string; kept: boolean[]; at: number }[] = [];
  const visit = (token: Token) => {
    if (token.type !== 'html') return;
    const kept: boolean[] = [];
    markup.set(token, kept);
    for (const [tag] of token.text.matchAll(TAG_LIKE)) {
      const at = kept.push(false) - 1;
      const [, closing = '', written = '', rest = ''] = TAG.exec(tag) ?? [];
      const name = written.toLowerCase();
      if (!KEPT_NAMES.has(name)) continue;
      if (!closing && standsAlone(name, rest)) kept[at] = true;
      else if (!closing) open.push({ name, kept, at });
      else {
        const opener = open.findLastIndex((each) => each.name === name);
        if (opener < 0) continue;
        const [pair] = open.splice(opener, 1);
        pair!.kept[pair!.at] = true;
        kept[at] = true;
      }
    }
  };
  walkInOrder(tokens, visit);
}

/** Every token, each before those it holds, in the order the text has them. */
function walkInOrder(tokens: readonly Token[], visit: (token: Token) => void): void {
  for (const token of tokens) {
    visit(token);
    if (token.type === 'table') {
      const table = token as Tokens.Table;
      for (const cell of [...table.header, ...table.rows.flat()]) walkInOrder(cell.tokens, visit);
    } else if (token.type === 'list') walkInOrder((token as Tokens.List).items, visit);
    else if ('tokens' in token && token.tokens) walkInOrder(token.tokens, visit);
  }
}

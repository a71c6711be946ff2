import type { Content } from 'pdfmake/interfaces';
import type { MarkdownReading } from '$lib/lesson/markdown/render';
import type { Token, Tokens } from 'marked';
import { ACCENT, MARKED, MUTED, RULE, VIOLET } from './palette';

/** Only these addresses become links: another scheme could run something on a click. */
export function linkable(href: string): boolean {
  try {
    return ['http:', 'https:', 'mailto:'].includes(new URL(href).protocol);
  } catch {
    return false;
  }
}

/** Each run with a style of its own; a style the run has itself stands. */
function withStyle(runs: readonly Content[], style: object): Content[] {
  return runs.map(
    (inner) =>
      (typeof inner === 'string'
        ? { ...style, text: inner }
        : { ...style, ...(inner as object) }) as Content,
  );
}

/** The runs as a link to the address, where it is one that may open; else as they are. */
export function linkedRuns(runs: readonly Content[], href: string | undefined): Content[] {
  if (href === undefined || !linkable(href)) return [...runs];
  return withStyle(runs, {
    link: href,
    color: ACCENT,
    decoration: 'underline',
    decorationColor: RULE,
  });
}

/** Code as print sets it, whether Markdown or HTML wrote it. */
const CODE = { font: 'Mono', fontSize: 8.5, color: VIOLET };

/** How print sets the text of each element written as HTML that the screen sets apart. */
const ELEMENT_STYLES: Readonly<Record<string, object>> = {
  b: { bold: true },
  strong: { bold: true },
  i: { italics: true },
  em: { italics: true },
  cite: { italics: true },
  dfn: { italics: true },
  var: { italics: true },
  s: { decoration: 'lineThrough' },
  del: { decoration: 'lineThrough' },
  u: { decoration: 'underline' },
  ins: { decoration: 'underline' },
  code: CODE,
  kbd: CODE,
  samp: CODE,
  sup: { sup: true },
  sub: { sub: true },
  mark: { background: MARKED },
  small: { fontSize: 8.5 },
};

/** The style of text inside the elements named, the outermost first: an inner one stands. */
export function styleWithin(names: readonly string[] = []): object {
  return Object.assign({}, ...names.map((name) => ELEMENT_STYLES[name] ?? {}));
}

/** Where the tag of an element written as HTML closes, or the tokens' end if it does not. */
function closingAt(tokens: readonly Token[], at: number, name: string, reading: MarkdownReading) {
  const closes = new RegExp(`^</${name}\\s*>$`, 'i');
  let open = 0;
  for (let index = at + 1; index < tokens.length; index++) {
    const token = tokens[index]!;
    if (token.type !== 'html') continue;
    if (reading.tagOpened(token)?.localName === name) open++;
    // A closing tag that the screen shows as text closes nothing.
    else if (closes.test(token.raw) && reading.shownText(token) === '' && open-- === 0) {
      return index;
    }
  }
  return tokens.length;
}

/** The runs as the element around them sets them: a link, a quotation or a style. */
function withinElement(runs: Content[], element: Element): Content[] {
  if (element.localName === 'a') return linkedRuns(runs, element.getAttribute('href') ?? undefined);
  if (element.localName === 'q') return [{ text: '“' }, ...runs, { text: '”' }];
  return withStyle(runs, styleWithin([element.localName]));
}

/**
 * Inline Markdown as runs of text side by side, each with its whole style: the PDF writer draws
 * a run whose text is itself runs without that run's style or link. Each text is the one that
 * the screen shows, set as the screen sets it.
 */
export function inlineRuns(
  tokens: readonly Token[] | undefined,
  reading: MarkdownReading,
): Content[] {
  const all = tokens ?? [];
  const runs: Content[] = [];
  for (let at = 0; at < all.length; at++) {
    const element = reading.tagOpened(all[at]!);
    const name = element?.localName ?? '';
    if (!element || !(name === 'a' || name === 'q' || Object.hasOwn(ELEMENT_STYLES, name))) {
      runs.push(...run(all[at]!, reading));
      continue;
    }
    // An element written as HTML is its tags and the tokens between them.
    const end = closingAt(all, at, name, reading);
    runs.push(...withinElement(inlineRuns(all.slice(at + 1, end), reading), element));
    at = end;
  }
  return runs;
}

/** The text of inline Markdown without its styles, as the screen shows it. */
export function plainText(tokens: readonly Token[] | undefined, reading: MarkdownReading): string {
  return (tokens ?? [])
    .map((token) => {
      const inner = (token as { tokens?: Token[] }).tokens;
      return inner && token.type !== 'image' ? plainText(inner, reading) : reading.shownText(token);
    })
    .join('');
}

function run(token: Token, reading: MarkdownReading): Content[] {
  const styled = (tokens: readonly Token[] | undefined, style: object): Content[] =>
    withStyle(inlineRuns(tokens, reading), style);
  switch (token.type) {
    case 'text':
    case 'escape': {
      const text = token as Tokens.Text;
      if (text.tokens) return inlineRuns(text.tokens, reading);
      // A line break in the text of a paragraph is a space, as the screen shows it.
      return [{ text: reading.shownText(text).replaceAll('\n', ' ') }];
    }
    case 'strong':
      return styled((token as Tokens.Strong).tokens, { bold: true });
    case 'em':
      return styled((token as Tokens.Em).tokens, { italics: true });
    case 'del':
      return styled((token as Tokens.Del).tokens, { decoration: 'lineThrough' });
    case 'codespan':
      return [{ text: reading.shownText(token), ...CODE }];
    case 'link': {
      const link = token as Tokens.Link;
      return linkedRuns(inlineRuns(link.tokens, reading), link.href);
    }
    case 'image':
      return [{ text: reading.shownText(token) || '[image]', italics: true, color: MUTED }];
    case 'br':
      return [{ text: '\n' }];
    default: {
      // Markup written as HTML, a task's box and the like: what the screen shows of it.
      const shown = reading.shownText(token);
      return shown ? [{ text: shown }] : [];
    }
  }
}

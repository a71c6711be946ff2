import type { Content } from 'pdfmake/interfaces';
import type { MarkdownReading } from '$lib/lesson/markdown/render';
import type { Token, Tokens } from 'marked';
import { ACCENT, MUTED, RULE, VIOLET } from './palette';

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

const closesWrittenLink = (token: Token) => token.type === 'html' && /^<\/a\s*>$/i.test(token.raw);

/**
 * Inline Markdown as runs of text side by side, each with its whole style: the PDF writer draws
 * a run whose text is itself runs without that run's style or link. Each text is the one that
 * the screen shows.
 */
export function inlineRuns(
  tokens: readonly Token[] | undefined,
  reading: MarkdownReading,
): Content[] {
  const all = tokens ?? [];
  const runs: Content[] = [];
  for (let at = 0; at < all.length; at++) {
    const href = reading.linkOpened(all[at]!);
    if (href === undefined) {
      runs.push(...run(all[at]!, reading));
      continue;
    }
    // A link written as HTML is its tags and the tokens between them.
    const close = all.findIndex((token, index) => index > at && closesWrittenLink(token));
    const end = close < 0 ? all.length : close;
    runs.push(...linkedRuns(inlineRuns(all.slice(at + 1, end), reading), href));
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
      return text.tokens ? inlineRuns(text.tokens, reading) : [{ text: reading.shownText(text) }];
    }
    case 'strong':
      return styled((token as Tokens.Strong).tokens, { bold: true });
    case 'em':
      return styled((token as Tokens.Em).tokens, { italics: true });
    case 'del':
      return styled((token as Tokens.Del).tokens, { decoration: 'lineThrough' });
    case 'codespan':
      return [{ text: reading.shownText(token), font: 'Mono', fontSize: 8.5, color: VIOLET }];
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

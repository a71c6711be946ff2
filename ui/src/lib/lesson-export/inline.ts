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

/**
 * Inline Markdown as runs of text side by side, each with its whole style: the PDF writer draws
 * a run whose text is itself runs without that run's style or link. Each text is the one that
 * the screen shows.
 */
export function inlineRuns(
  tokens: readonly Token[] | undefined,
  reading: MarkdownReading,
): Content[] {
  return (tokens ?? []).flatMap((token) => run(token, reading));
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
  /** The runs of the tokens, each with the style; a style of a run's own stands. */
  const styled = (tokens: readonly Token[] | undefined, style: object): Content[] =>
    inlineRuns(tokens, reading).map(
      (inner) =>
        (typeof inner === 'string'
          ? { ...style, text: inner }
          : { ...style, ...(inner as object) }) as Content,
    );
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
      if (!linkable(link.href)) return inlineRuns(link.tokens, reading);
      return styled(link.tokens, {
        link: link.href,
        color: ACCENT,
        decoration: 'underline',
        decorationColor: RULE,
      });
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

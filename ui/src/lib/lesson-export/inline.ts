import type { Content } from 'pdfmake/interfaces';
import type { Token, Tokens } from 'marked';
import { ACCENT, FAINT, MUTED, RULE, VIOLET } from './palette';

/** Only these addresses become links: another scheme could run something on a click. */
export function linkable(href: string): boolean {
  try {
    return ['http:', 'https:', 'mailto:'].includes(new URL(href).protocol);
  } catch {
    return false;
  }
}

const ENTITIES: Record<string, string> = {
  '&amp;': '&',
  '&lt;': '<',
  '&gt;': '>',
  '&quot;': '"',
  '&#39;': "'",
};

export function decodeEntities(text: string): string {
  return text.replace(/&(?:amp|lt|gt|quot|#39);/g, (entity) => ENTITIES[entity] ?? entity);
}

/**
 * Inline Markdown as runs of text side by side, each with its whole style: the PDF writer draws
 * a run whose text is itself runs without that run's style or link.
 */
export function inlineRuns(tokens: readonly Token[] | undefined): Content[] {
  return (tokens ?? []).flatMap((token) => run(token));
}

/** The runs of the tokens, each with the style; a style of a run's own stands. */
function styled(tokens: readonly Token[] | undefined, style: object): Content[] {
  return inlineRuns(tokens).map(
    (inner) =>
      (typeof inner === 'string'
        ? { ...style, text: inner }
        : { ...style, ...(inner as object) }) as Content,
  );
}

function run(token: Token): Content[] {
  switch (token.type) {
    case 'text':
    case 'escape': {
      const text = token as Tokens.Text;
      return text.tokens ? inlineRuns(text.tokens) : [{ text: decodeEntities(text.text) }];
    }
    case 'strong':
      return styled((token as Tokens.Strong).tokens, { bold: true });
    case 'em':
      return styled((token as Tokens.Em).tokens, { italics: true });
    case 'del':
      return styled((token as Tokens.Del).tokens, { decoration: 'lineThrough' });
    case 'codespan':
      return [
        {
          text: decodeEntities((token as Tokens.Codespan).text),
          font: 'Mono',
          fontSize: 8.5,
          color: VIOLET,
        },
      ];
    case 'link': {
      const link = token as Tokens.Link;
      if (!linkable(link.href)) return inlineRuns(link.tokens);
      return styled(link.tokens, {
        link: link.href,
        color: ACCENT,
        decoration: 'underline',
        decorationColor: RULE,
      });
    }
    case 'image':
      return [{ text: (token as Tokens.Image).text || '[image]', italics: true, color: MUTED }];
    case 'br':
      return [{ text: '\n' }];
    case 'html':
      return [{ text: (token as Tokens.HTML).text, font: 'Mono', fontSize: 8, color: MUTED }];
    default:
      return 'text' in token && typeof token.text === 'string'
        ? [{ text: decodeEntities(token.text) }]
        : [{ text: token.raw, color: FAINT }];
  }
}

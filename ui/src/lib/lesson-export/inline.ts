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

/** Inline Markdown as runs of text, their styles nested. */
export function inlineRuns(tokens: readonly Token[] | undefined): Content[] {
  return (tokens ?? []).flatMap((token) => run(token));
}

function run(token: Token): Content[] {
  switch (token.type) {
    case 'text':
    case 'escape': {
      const text = token as Tokens.Text;
      return text.tokens ? inlineRuns(text.tokens) : [{ text: decodeEntities(text.text) }];
    }
    case 'strong':
      return [{ text: inlineRuns((token as Tokens.Strong).tokens), bold: true }];
    case 'em':
      return [{ text: inlineRuns((token as Tokens.Em).tokens), italics: true }];
    case 'del':
      return [{ text: inlineRuns((token as Tokens.Del).tokens), decoration: 'lineThrough' }];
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
      const shown = inlineRuns(link.tokens);
      if (!linkable(link.href)) return shown;
      return [
        {
          text: shown,
          link: link.href,
          color: ACCENT,
          decoration: 'underline',
          decorationColor: RULE,
        },
      ];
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

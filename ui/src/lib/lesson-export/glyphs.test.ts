import { describe, expect, it } from 'vitest';
import type { Content } from 'pdfmake/interfaces';
import { fitToFonts, STAND_IN, unheldNote, type Held } from './glyphs';

const codes = (text: string) => new Set([...text].map((character) => character.codePointAt(0)!));
const LATIN = 'abcdefghijklmnopqrstuvwxyz =>!';
const held: Held = {
  Inter: codes(`${LATIN}λΔЖ${STAND_IN}`),
  Mono: codes(`${LATIN}λ─`),
  Display: codes(LATIN),
};

function fitted(content: Content) {
  const { definition, unheld } = fitToFonts({ content, defaultStyle: { font: 'Inter' } }, held);
  return { content: definition.content, unheld: [...unheld] };
}

describe('the PDF fitted to its fonts', () => {
  it.each([
    ['text its font holds', { text: 'a => b', font: 'Mono' }, { text: 'a => b', font: 'Mono' }],
    [
      'a letter its family lacks, in the next that has it',
      { text: 'a Δ', font: 'Display', fontSize: 24 },
      {
        text: [{ text: 'a ' }, { text: 'Δ', font: 'Inter' }],
        font: 'Display',
        fontSize: 24,
      },
    ],
    [
      'a run that is split, each piece with its style and link',
      { text: [{ text: 'ab─', bold: true, link: 'https://a.b' }] },
      {
        text: [
          { text: 'ab', bold: true, link: 'https://a.b' },
          { text: '─', bold: true, link: 'https://a.b', font: 'Mono' },
        ],
      },
    ],
    [
      'a character no font holds, as the stand-in',
      { stack: ['a 中文 b'] },
      { stack: [{ text: [{ text: `a ${STAND_IN}${STAND_IN} b` }] }] },
    ],
  ])('sets %s', (_, given, expected) => {
    expect(fitted(given as Content).content).toEqual(expected);
  });

  it('names what no font holds, in cells, lists and the running head', () => {
    const { definition, unheld } = fitToFonts(
      {
        content: [
          { table: { body: [['中']] } },
          { ul: [{ text: '🚀\uFE0F', font: 'Mono' }] },
          { columns: [{ text: [{ text: 'Ж' }, 'λ'] }] },
        ],
        header: () => ({ text: 'ü' }),
        defaultStyle: { font: 'Inter' },
      },
      held,
    );
    expect([...unheld]).toEqual(['中', '🚀']);
    const header = definition.header as () => Content;
    expect(header()).toEqual({ text: [{ text: STAND_IN }] });
    expect([...unheld]).toEqual(['中', '🚀', 'ü']);
    expect(unheldNote(unheld)).toBe(
      ` No font of the PDF draws 中 🚀 ü: each stands there as ${STAND_IN}.`,
    );
    expect(unheldNote([])).toBe('');
  });

  it('neither draws nor names a character that only steers others', () => {
    const steering = '\u202E\u202C\u2066\u2069\u2060\uFEFF\u200D\u00AD';
    const { content, unheld } = fitted({ text: `a${steering}b` });
    expect(unheld).toEqual([]);
    expect(content).toEqual({ text: [{ text: 'ab' }] });
  });
});

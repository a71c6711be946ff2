// Cuts the lesson PDF's fonts from full fonts into static/fonts/pdf: one static weight a file, with
// the scripts that the screen fonts carry and the symbols that lessons use, and writes down which
// characters each file holds, so that the PDF can set the others in a font that has them.
import * as fontkit from 'fontkit';
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';
import subsetFont from 'subset-font';

const root = join(import.meta.dirname, '..');
const target = join(root, 'static/fonts/pdf');
const modules = join(root, 'node_modules');

/**
 * Latin, Greek and Cyrillic with their extensions and combining marks, as the screen fonts have
 * them; punctuation, arrows, operators, technical symbols, box drawing, shapes and dingbats.
 */
const blocks: [number, number][] = [
  [0x20, 0x7e],
  [0xa0, 0x24f],
  [0x300, 0x36f],
  [0x370, 0x3ff],
  [0x400, 0x52f],
  [0x1c80, 0x1c8f],
  [0x1e00, 0x1eff],
  [0x1f00, 0x1fff],
  [0x2000, 0x206f],
  [0x20a0, 0x20bf],
  [0x2100, 0x214f],
  [0x2190, 0x21ff],
  [0x2200, 0x22ff],
  [0x2300, 0x23ff],
  [0x2500, 0x25ff],
  [0x2700, 0x27bf],
  [0x2de0, 0x2dff],
  [0xa640, 0xa69f],
];
const characters = blocks
  .flatMap(([first, last]) => Array.from({ length: last - first + 1 }, (_, at) => first + at))
  .map((code) => String.fromCodePoint(code))
  .join('');

interface Cut {
  name: string;
  source: string;
  axes?: Record<string, number>;
  /** What the cut keeps, where it is not the text faces' scripts and symbols. */
  characters?: string;
}

/**
 * Text is set as typed: a ligature or a contextual form draws `=>`, `!==` or `://` as one shape,
 * which a PDF reader copies, searches and reads aloud as some other text.
 */
const LIGATURES = ['calt', 'clig', 'dlig', 'liga'];

const fontFolders = [
  '/usr/share/fonts/truetype/jetbrains-mono',
  join(homedir(), 'Library/Fonts'),
  '/Library/Fonts',
];

/** From Debian's package, which has a file for each weight, or Homebrew's cask, which may not. */
function jetBrainsMono(name: string, style: string, weight: number): Cut {
  const find = (file: string) =>
    fontFolders.map((folder) => join(folder, file)).find((path) => existsSync(path));
  const statics = find(`JetBrainsMono-${style}.ttf`);
  if (statics) return { name, source: statics };
  const variable = find('JetBrainsMono[wght].ttf');
  if (variable) return { name, source: variable, axes: { wght: weight } };
  throw new Error(`JetBrainsMono-${style}.ttf is missing: install fonts-jetbrains-mono`);
}

/**
 * The symbols that a lesson's screen shows and none of the text faces holds, ☐ and ☑ for a task
 * first, from DejaVu Sans: Debian's package, or Homebrew's cask.
 */
function dejaVuSymbols(): Cut {
  const folders = ['/usr/share/fonts/truetype/dejavu', ...fontFolders.slice(1)];
  const source = folders
    .map((folder) => join(folder, 'DejaVuSans.ttf'))
    .find((path) => existsSync(path));
  if (!source) throw new Error('DejaVuSans.ttf is missing: install fonts-dejavu-core');
  const symbols = Array.from({ length: 0x100 }, (_, at) => String.fromCodePoint(0x2600 + at));
  return { name: 'dejavu-sans-symbols', source, characters: symbols.join('') };
}

/** DejaVu's licence, as its Debian package carries it. */
const DEJAVU_LICENCE = '/usr/share/doc/fonts-dejavu-core/copyright';

const fraunces = join(
  modules,
  '@fontsource-variable/fraunces/files/fraunces-latin-full-normal.woff2',
);
const frauncesAxes = { opsz: 24, SOFT: 0, WONK: 0 };

const cuts: Cut[] = [
  { name: 'inter-regular', source: join(modules, 'inter-ui/web/Inter-Regular.woff2') },
  { name: 'inter-bold', source: join(modules, 'inter-ui/web/Inter-Bold.woff2') },
  { name: 'inter-italic', source: join(modules, 'inter-ui/web/Inter-Italic.woff2') },
  { name: 'inter-bold-italic', source: join(modules, 'inter-ui/web/Inter-BoldItalic.woff2') },
  jetBrainsMono('jetbrains-mono-regular', 'Regular', 400),
  jetBrainsMono('jetbrains-mono-bold', 'Bold', 700),
  { name: 'fraunces-medium', source: fraunces, axes: { ...frauncesAxes, wght: 500 } },
  { name: 'fraunces-semibold', source: fraunces, axes: { ...frauncesAxes, wght: 600 } },
  dejaVuSymbols(),
];

const version = (name: string) =>
  JSON.parse(readFileSync(join(modules, name, 'package.json'), 'utf8')).version;

const sources = `# The lesson PDF's fonts

Cut at build time by \`scripts/pdf-fonts.ts\` with \`subset-font\`, one static weight a file, to
Latin, Greek and Cyrillic with their extensions and combining marks, general punctuation, currency,
letter-like symbols, arrows, mathematical operators, technical symbols, box drawing, geometric
shapes and dingbats (as far as each font has them). Every file is cut without its ligatures and
contextual forms.
\`coverage.json\` lists the characters each file holds.

| files | taken from | weights |
|---|---|---|
| \`inter-*.woff\` | the npm package \`inter-ui\` ${version('inter-ui')}, its text cut (optical size 14) | 400, 700, italic 400 and 700 |
| \`jetbrains-mono-*.woff\` | the Debian package \`fonts-jetbrains-mono\` | 400, 700 |
| \`fraunces-*.woff\` | the npm package \`@fontsource-variable/fraunces\` ${version('@fontsource-variable/fraunces')}, its Latin file with every axis, set to optical size 24, SOFT 0 and WONK 0 | 500, 600 |
| \`dejavu-sans-symbols.woff\` | DejaVu Sans from the Debian package \`fonts-dejavu-core\`, cut to the miscellaneous symbols | 400 |

Inter, JetBrains Mono and Fraunces are under the SIL Open Font License 1.1; its texts lie one
folder up. DejaVu Sans is under the Bitstream Vera Fonts licence, with DejaVu's changes in the
public domain${existsSync(DEJAVU_LICENCE) ? '; its text is in `dejavu-LICENCE.txt`' : ''}.
`;

/** The features of the font, but those left out. */
function keptFeatures(file: Buffer, without: string[]): string[] {
  const font = fontkit.create(file) as fontkit.Font;
  return font.availableFeatures.filter((feature) => !without.includes(feature));
}

/** The characters a font holds, as ranges of code points. */
function heldRanges(file: Buffer): [number, number][] {
  const font = fontkit.create(file) as fontkit.Font;
  const codes = [...new Set(font.characterSet)].sort((left, right) => left - right);
  const ranges: [number, number][] = [];
  for (const code of codes) {
    const last = ranges.at(-1);
    if (last && last[1] === code - 1) last[1] = code;
    else ranges.push([code, code]);
  }
  return ranges;
}

mkdirSync(target, { recursive: true });
const coverage: Record<string, [number, number][]> = {};
for (const { name, source, axes, characters: kept = characters } of cuts) {
  const file = readFileSync(source);
  // The subsetter takes `keepFeatures`, which its published types leave out.
  const options = {
    targetFormat: 'woff',
    ...(axes && { variationAxes: axes }),
    keepFeatures: keptFeatures(file, LIGATURES),
  } as const;
  const font = await subsetFont(file, kept, options);
  writeFileSync(join(target, `${name}.woff`), font);
  coverage[`${name}.woff`] = heldRanges(font);
}
writeFileSync(join(target, 'coverage.json'), JSON.stringify(coverage));
writeFileSync(join(target, 'SOURCES.md'), sources);
if (existsSync(DEJAVU_LICENCE)) copyFileSync(DEJAVU_LICENCE, join(target, 'dejavu-LICENCE.txt'));

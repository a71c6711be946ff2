// Cuts the lesson PDF's fonts from full fonts into static/fonts/pdf: one static weight a file, with
// the symbols that lessons use and the screen subsets lack.
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join } from 'node:path';
import subsetFont from 'subset-font';

const root = join(import.meta.dirname, '..');
const target = join(root, 'static/fonts/pdf');
const modules = join(root, 'node_modules');

/** Latin and its punctuation; arrows, operators, technical symbols, shapes and dingbats. */
const blocks: [number, number][] = [
  [0x20, 0x7e],
  [0xa0, 0x24f],
  [0x2000, 0x206f],
  [0x20a0, 0x20bf],
  [0x2100, 0x214f],
  [0x2190, 0x21ff],
  [0x2200, 0x22ff],
  [0x2300, 0x23ff],
  [0x25a0, 0x25ff],
  [0x2700, 0x27bf],
];
const characters = blocks
  .flatMap(([first, last]) => Array.from({ length: last - first + 1 }, (_, at) => first + at))
  .map((code) => String.fromCodePoint(code))
  .join('');

interface Cut {
  name: string;
  source: string;
  axes?: Record<string, number>;
}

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
];

const version = (name: string) =>
  JSON.parse(readFileSync(join(modules, name, 'package.json'), 'utf8')).version;

const sources = `# The lesson PDF's fonts

Cut at build time by \`scripts/pdf-fonts.ts\` with \`subset-font\`, one static weight a file, to
Latin, general punctuation, currency, letter-like symbols, arrows, mathematical operators,
technical symbols, geometric shapes and dingbats (as far as each font has them).

| files | taken from | weights |
|---|---|---|
| \`inter-*.woff\` | the npm package \`inter-ui\` ${version('inter-ui')}, its text cut (optical size 14) | 400, 700, italic 400 and 700 |
| \`jetbrains-mono-*.woff\` | the Debian package \`fonts-jetbrains-mono\` | 400, 700 |
| \`fraunces-*.woff\` | the npm package \`@fontsource-variable/fraunces\` ${version('@fontsource-variable/fraunces')}, its Latin file with every axis, set to optical size 24, SOFT 0 and WONK 0 | 500, 600 |

All three families are under the SIL Open Font License 1.1; its texts lie one folder up.
`;

mkdirSync(target, { recursive: true });
for (const { name, source, axes } of cuts) {
  const font = await subsetFont(readFileSync(source), characters, {
    targetFormat: 'woff',
    ...(axes && { variationAxes: axes }),
  });
  writeFileSync(join(target, `${name}.woff`), font);
}
writeFileSync(join(target, 'SOURCES.md'), sources);

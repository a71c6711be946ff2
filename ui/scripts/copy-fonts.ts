// Takes the screen fonts from their packages into static/fonts. They keep fixed names there, so
// that the static splash page can use them too.
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const root = join(import.meta.dirname, '..');
const target = join(root, 'static/fonts');

const families = [
  { id: 'inter', name: 'Inter', axes: 'wght' },
  { id: 'jetbrains-mono', name: 'JetBrains Mono', axes: 'wght' },
  { id: 'fraunces', name: 'Fraunces', axes: 'standard' },
];
type Family = (typeof families)[number];

const packageName = (family: Family) => `@fontsource-variable/${family.id}`;

/** Copies a family's files and licence, and returns its font-face rules. */
function copyFamily(family: Family): string {
  const source = join(root, 'node_modules', packageName(family));
  const rules = readFileSync(join(source, `${family.axes}.css`), 'utf8');
  for (const file of rules.match(/[\w-]+\.woff2/g) ?? []) {
    copyFileSync(join(source, 'files', file), join(target, file));
  }
  copyFileSync(join(source, 'LICENSE'), join(target, `${family.id}-OFL.txt`));
  return rules.replaceAll(`${family.name} Variable`, family.name).replaceAll('./files/', '/fonts/');
}

function describeSources(): string {
  const lock = JSON.parse(readFileSync(join(root, 'package-lock.json'), 'utf8'));
  const sources = families.map((family) => {
    const { version, integrity } = lock.packages[`node_modules/${packageName(family)}`];
    return { package: packageName(family), version, integrity };
  });
  return JSON.stringify(sources, null, 2);
}

mkdirSync(target, { recursive: true });
writeFileSync(join(target, 'fonts.css'), families.map(copyFamily).join('\n'));
writeFileSync(join(target, 'sources.json'), describeSources());

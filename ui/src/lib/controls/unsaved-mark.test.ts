import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { expect, test } from 'vitest';

const SOURCES = join(import.meta.dirname, '../..');

/** What stands around a place in a component's markup: its elements and its blocks. */
type Around =
  { kind: 'element'; name: string; live: boolean } | { kind: 'block'; name: string; test: string };

/** A live region, whose words a screen reader hears as they change. */
const LIVE = /\srole="(?:status|alert|log)"|\saria-live=/;
const VOID = new Set([
  'area',
  'br',
  'col',
  'embed',
  'hr',
  'img',
  'input',
  'link',
  'meta',
  'source',
]);

/** The end of a tag that starts at `from`, past the braces and quotes of its attributes. */
function tagEnd(markup: string, from: number, closer = '>'): number {
  let depth = 0;
  let quote = '';
  for (let at = from; at < markup.length; at++) {
    const char = markup[at]!;
    if (quote) quote = char === quote ? '' : quote;
    else if (char === '"' || char === "'") quote = depth === 0 ? char : '';
    else if (char === '{') depth++;
    else if (char === closer && depth === 0) return at;
    else if (char === '}') depth--;
  }
  return markup.length;
}

/** Each mark in a component's markup, with its tag and what stands around it. */
function marksIn(source: string): { tag: string; around: Around[] }[] {
  const markup = source
    .replace(/<(script|style)[\s>][\s\S]*?<\/\1>/g, '')
    .replace(/<!--[\s\S]*?-->/g, '');
  const around: Around[] = [];
  const marks: { tag: string; around: Around[] }[] = [];
  const token = /<\/?([A-Za-z][\w.-]*)|\{([#:/])(\w+)/g;
  for (let found = token.exec(markup); found; found = token.exec(markup)) {
    const [whole, name, sign, block] = found;
    // Another branch, such as {:else}, stands in the same block.
    if (sign === '#') {
      const test = markup.slice(token.lastIndex, tagEnd(markup, token.lastIndex, '}')).trim();
      around.push({ kind: 'block', name: block!, test });
    }
    if (sign === '/') closeLast(around, (each) => each.kind === 'block');
    if (block !== undefined) continue;
    const end = tagEnd(markup, found.index);
    const tag = markup.slice(found.index, end + 1);
    token.lastIndex = end + 1;
    if (whole.startsWith('</')) {
      closeLast(around, (each) => each.kind === 'element' && each.name === name);
    } else if (name === 'UnsavedMark') {
      marks.push({ tag, around: [...around] });
      if (!tag.endsWith('/>')) around.push({ kind: 'element', name, live: false });
    } else if (!tag.endsWith('/>') && !VOID.has(name!)) {
      around.push({ kind: 'element', name: name!, live: LIVE.test(tag) });
    }
  }
  return marks;
}

/** Closes the last of what stands around that `opened` finds, and all that it holds. */
function closeLast(around: Around[], opened: (each: Around) => boolean): void {
  const at = around.findLastIndex(opened);
  if (at >= 0) around.splice(at);
}

function svelteFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return svelteFiles(path);
    return entry.name.endsWith('.svelte') ? [path] : [];
  });
}

test('every unsaved mark is heard: its own live region stands, and only the mark comes and goes', () => {
  const faults: string[] = [];
  let marks = 0;
  for (const file of svelteFiles(SOURCES)) {
    for (const { tag, around } of marksIn(readFileSync(file, 'utf8'))) {
      marks++;
      const where = `${relative(SOURCES, file)}: ${tag.replace(/\s+/g, ' ')}`;
      // A region made with the mark is not heard: the mark is told when to show, not drawn anew.
      if (!/\sunsaved=\{(?!\s*true\s*\})|\s\{unsaved\}/.test(tag))
        faults.push(`${where} shows always`);
      const told = /\sunsaved=\{([^}]*)\}/.exec(tag)?.[1]?.trim() ?? 'unsaved';
      const block = around.findLast((each) => each.kind === 'block');
      if (block?.kind === 'block' && (told.includes(block.test) || block.test.includes(told))) {
        faults.push(`${where} comes and goes with an {#if} on what it is told`);
      }
      if (around.some((each) => each.kind === 'element' && each.live)) {
        faults.push(`${where} stands in a live region besides its own`);
      }
    }
  }
  expect(marks).toBeGreaterThan(10);
  expect(faults).toEqual([]);
});

test('the scan finds a mark that comes with its region, as the forms once drew it', () => {
  const [inIf, inRegion] = [
    marksIn('{#if key}<UnsavedMark unsaved={key !== ""} lamp label="a" />{/if}'),
    marksIn('<p role="status">{#if changed}<UnsavedMark {unsaved} label="b" />{/if}</p>'),
  ];
  expect(inIf[0]?.around).toEqual([{ kind: 'block', name: 'if', test: 'key' }]);
  expect(inRegion[0]?.around).toEqual([
    { kind: 'element', name: 'p', live: true },
    { kind: 'block', name: 'if', test: 'changed' },
  ]);
  const nested = marksIn('<div class="a {b > c}"><UnsavedMark unsaved={x > 1} label="c" /></div>');
  expect(nested[0]?.around).toEqual([{ kind: 'element', name: 'div', live: false }]);
});

// @vitest-environment jsdom
import type { LessonDocument } from '$lib/api/generated';
import { describe, expect, it } from 'vitest';
import type { Content, Node } from 'pdfmake/interfaces';
import { codeRuns, keepHeadingsWithText, WRAPPED } from './blocks';
import { linkable } from './inline';
import { displayRuns, lessonPdf } from './lesson-pdf';
import { MUTED } from './palette';

const lesson: LessonDocument = {
  file_stem: 'js-2026-03-02-closures',
  class_label: 'JavaScript',
  title: 'Closures → scope',
  topic: 'Closures',
  category: 'Functions',
  date: '2026-03-02',
  status: 'completed',
  score: 0.8,
  tutor: 'claude',
  answer_key: true,
  research_note: null,
  review_notes: [],
  level: 'standard',
  markdown:
    '## Why this matters\n[safe](https://example.com) and [not](javascript:alert(1)) ' +
    'and [file](file:///etc/passwd)',
  resources: [{ title: 'Docs', url: 'javascript:alert(1)', type: 'docs', why: '' }],
  exercise: null,
  questions: [
    {
      position: 1,
      prompt: 'What does this print?\n\n```js\nconsole.log(counter());\n```',
      section: 'closures',
      objective: '',
      choices: ['1', '2'],
      correct_answer: '2',
      explanation: 'It counts.\n\nThen it counts again.',
      your_answer: '1',
      result: 'incorrect',
    },
  ],
  check_reflection: null,
  language: null,
};

/** Every string and link in the layout, in order. */
function walk(node: unknown, found: { texts: string[]; links: string[] }) {
  if (typeof node === 'string') found.texts.push(node);
  else if (Array.isArray(node)) node.forEach((child) => walk(child, found));
  else if (node && typeof node === 'object') {
    const record = node as Record<string, unknown>;
    if (typeof record.link === 'string') found.links.push(record.link);
    for (const key of ['text', 'stack', 'columns', 'ul', 'ol', 'table', 'body'])
      if (key in record) walk(record[key], found);
  }
  return found;
}

describe('the lesson PDF', () => {
  it('links only addresses that open a page or a mail', async () => {
    expect(['https://a.b', 'http://a.b', 'mailto:me@a.b'].every(linkable)).toBe(true);
    expect(
      ['javascript:alert(1)', 'file:///etc', 'data:text/html,x', 'relative'].some(linkable),
    ).toBe(false);
    const { links, texts } = walk((await lessonPdf(lesson)).content, { texts: [], links: [] });
    expect(links).toEqual(['https://example.com']);
    expect(texts.join('')).toContain('safe and not and file');
    expect(texts).toContain('javascript:alert(1)');
  });

  /** Its tags in capitals, which HTML reads alike. */
  const inCapitals = (markdown: string) =>
    markdown
      .replace(
        /<(\/?)(a|em|p)\b/g,
        (_, close: string, name: string) => `<${close}${name.toUpperCase()}`,
      )
      .replaceAll('href=', 'HREF=');

  it.each([
    ['in lower case', (markdown: string) => markdown],
    ['in capitals', inCapitals],
  ])(
    'links a link written as HTML %s as one written in Markdown, in a paragraph or a block',
    async (_, written) => {
      const markdown = written(
        [
          'Read <a href="https://example.com/a">the <em>inline</em> one</a>,',
          '<a href="javascript:alert(1)">a script</a> and <a href="ftp://example.com">a file</a>.',
          '',
          '<p>Or <a href="https://example.com/b">the block one</a>',
          '<a href="file:///etc/passwd">the local one</a>.</p>',
        ].join('\n'),
      );
      const { links, texts } = walk((await lessonPdf({ ...lesson, markdown })).content, {
        texts: [],
        links: [],
      });
      expect(links).toEqual([
        'https://example.com/a',
        'https://example.com/a',
        'https://example.com/a',
        'https://example.com/b',
      ]);
      expect(texts).toContain('inline');
      expect(texts.join('')).toContain('a script and a file.');
      expect(texts.join('')).toContain('the local one.');
    },
  );

  it('gives every column a width of its own, which no long word widens', async () => {
    const markdown = [
      '## Hashing `sha256sum`',
      '',
      '| File | SHA-256 | Size |',
      '|---|---|---|',
      `| a.txt | ${'e3b0'.repeat(16)} | 1 KB |`,
      '',
      '> **Note**: a quoted table',
      '>',
      '> | one | two |',
      '> |---|---|',
      '> | 1 | 2 |',
    ].join('\n');
    const language: NonNullable<LessonDocument['language']> = {
      scenario: 'Im Café',
      can_do: '',
      phrases: [{ target: 'Guten Tag!', translation: 'Hello!', note: 'polite' }],
      dialogue: [{ speaker: 'Anna', target: 'Hallo', translation: 'Hello' }],
      speaking_prompt: '',
      writing_prompt: '',
      listen_text: '',
      work: null,
    };
    const title = `Hashing ${'e3b0'.repeat(16)}`;
    const definition = await lessonPdf({
      ...lesson,
      title,
      markdown,
      language,
      research_note: 'x',
    });
    const widths: unknown[] = [];
    (function collect(node: unknown) {
      if (Array.isArray(node)) return node.forEach(collect);
      if (!node || typeof node !== 'object') return;
      const record = node as Record<string, unknown>;
      if (Array.isArray(record.columns)) {
        widths.push(...record.columns.map((column) => (column as { width?: unknown }).width));
      }
      const table = record.table as { widths?: unknown[] } | undefined;
      if (table) widths.push(...(table.widths ?? ['(none)']));
      Object.values(record).forEach(collect);
    })([
      definition.content,
      (definition.header as (page: number) => Content)(2),
      (definition.footer as (page: number, pages: number) => Content)(2, 2),
    ]);
    expect(widths.length).toBeGreaterThan(12);
    const fixed = (width: unknown) =>
      (typeof width === 'number' && width > 0) ||
      (typeof width === 'string' && /^\d+(\.\d+)?%$/.test(width));
    expect(widths.filter((width) => !fixed(width))).toEqual([]);
  });

  it('prints what a question holds after its first paragraph', async () => {
    const { texts } = walk((await lessonPdf(lesson)).content, { texts: [], links: [] });
    expect(texts).toContain('What does this print?');
    expect(texts).toContain('console.log(counter());');
    expect(texts).toContain('Then it counts again.');
    expect(texts).toContain('your answer');
    expect(texts).toContain('correct');
  });

  it("prints an explanation's later paragraphs in the colour of its first", async () => {
    /** The colour a text is printed in: its own, or the nearest one around it. */
    function colourOf(node: unknown, wanted: string, around?: string): string | undefined {
      if (typeof node === 'string') return node === wanted ? around : undefined;
      if (Array.isArray(node)) {
        for (const child of node) {
          const found = colourOf(child, wanted, around);
          if (found) return found;
        }
        return undefined;
      }
      if (!node || typeof node !== 'object') return undefined;
      const record = node as Record<string, unknown>;
      const colour = typeof record.color === 'string' ? record.color : around;
      for (const key of ['text', 'stack', 'columns', 'table', 'body']) {
        const found = key in record ? colourOf(record[key], wanted, colour) : undefined;
        if (found) return found;
      }
      return undefined;
    }
    const { content } = await lessonPdf(lesson);
    expect(colourOf(content, 'It counts.')).toBe(MUTED);
    expect(colourOf(content, 'Then it counts again.')).toBe(MUTED);
  });

  it('moves a heading to the next page when too little of the page is left under it', () => {
    const at = (headlineLevel: number | undefined, verticalRatio: number) =>
      keepHeadingsWithText({
        headlineLevel,
        startPosition: { pageInnerHeight: 700, verticalRatio },
      } as unknown as Node);
    expect(at(1, 0.95)).toBe(true);
    expect(at(1, 0.5)).toBe(false);
    expect(at(1, 0)).toBe(false);
    expect(at(undefined, 0.95)).toBe(false);
  });

  it("keeps the check's heading on the page of its first question", async () => {
    const { content } = await lessonPdf(lesson);
    const together = (content as Content[]).find((node) =>
      walk(node, { texts: [], links: [] }).texts.includes('Check'),
    ) as { unbreakable?: boolean };
    expect(together.unbreakable).toBe(true);
    expect(walk(together, { texts: [], links: [] }).texts).toContain('What does this print?');
  });

  it('sets symbols that the display face lacks in Inter', () => {
    expect(displayRuns('A → B ≈ C')).toEqual([
      { text: 'A ' },
      { text: '→', font: 'Inter' },
      { text: ' B ≈ C' },
    ]);
  });

  it('prints the text that the screen shows: code as written, prose as read', async () => {
    const markdown = [
      '## Escaping',
      'Write `&amp;` for & and `&lt;` for <. &copy; 2026, a &lt; b.',
      '',
      '| write | for |',
      '|---|---|',
      '| `&quot;` | " |',
      '',
      '```html',
      '<p>&amp;</p>',
      '```',
    ].join('\n');
    const { texts } = walk((await lessonPdf({ ...lesson, markdown })).content, {
      texts: [],
      links: [],
    });
    expect(texts).toEqual(expect.arrayContaining(['&amp;', '&lt;', '&quot;', '<p>&amp;</p>']));
    expect(texts.join('')).toContain('for <. © 2026, a < b.');
  });

  it('prints a tag-looking name as written beside real tags of that name', async () => {
    const markdown =
      'A List<A> of <B> holds both.\n\nSee <B>this</B> and <a href="https://example.com/">that</a>.';
    const { texts, links } = walk((await lessonPdf({ ...lesson, markdown })).content, {
      texts: [],
      links: [],
    });
    expect(texts.join('')).toContain('A List<A> of <B> holds both.');
    expect(texts.join('')).toContain('See this and that.');
    expect(links).toContain('https://example.com/');
  });

  it("prints a practice's hints as the screen shows them, code as code", async () => {
    const exercise = {
      title: 'Quorum',
      instructions: 'Write it.',
      deliverable: null,
      starter_code: null,
      hints: ['Reuse the check from `buy`, then return **the stock**.'],
      draft: null,
      reflection: null,
      completed: false,
    };
    const { texts } = walk((await lessonPdf({ ...lesson, exercise })).content, {
      texts: [],
      links: [],
    });
    expect(texts).toEqual(expect.arrayContaining(['buy', 'the stock']));
    expect(texts.join('')).toContain('Reuse the check from buy, then return the stock.');
    expect(texts.join('')).not.toMatch(/[`*]/);
  });

  it('prints headings, task lists and written HTML as the screen shows them', async () => {
    const markdown = [
      '## Using `map()` and **strong** words',
      '- [ ] open',
      '- [x] done',
      '',
      '<details>',
      '<summary>Hint</summary>',
      'Look <em>closer</em>.',
      '</details>',
      '',
      '<details><summary>Answer</summary>It is <b>42</b>.</details>',
      '',
      '<table><tr><td>left</td><td>right</td></tr></table>',
      '',
      '## Core mechanics',
    ].join('\n');
    const beginner = { ...lesson, markdown, level: 'beginner' };
    beginner.questions = [{ ...lesson.questions[0]!, section: 'Core mechanics' }];
    const { content } = await lessonPdf(beginner);
    const { texts } = walk(content, { texts: [], links: [] });
    expect(texts).toEqual(
      expect.arrayContaining(['Using ', 'map()', 'strong', '☐ open', '☑ done']),
    );
    expect(texts.join('|')).not.toMatch(/[`*]|<\/?details|<summary/);
    expect(texts.join('')).toContain('Hint\nLook closer.');
    expect(texts.join('')).toContain('Answer\nIt is 42.');
    expect(texts).toContain('left right');
    // One name for a section, in its heading and beside its questions.
    expect(texts.filter((text) => text === 'How it works')).toHaveLength(2);
    expect(texts.join('|')).not.toContain('Core mechanics');
  });

  /** The run that prints `text`, with its style. */
  function runOf(node: unknown, text: string): Record<string, unknown> | undefined {
    if (Array.isArray(node)) {
      for (const child of node) {
        const found = runOf(child, text);
        if (found) return found;
      }
      return undefined;
    }
    if (!node || typeof node !== 'object') return undefined;
    const record = node as Record<string, unknown>;
    if (record.text === text) return record;
    for (const key of ['text', 'stack', 'columns', 'ul', 'ol', 'table', 'body']) {
      const found = key in record ? runOf(record[key], text) : undefined;
      if (found) return found;
    }
    return undefined;
  }

  it.each([
    ['in a paragraph', (html: string) => `Said: ${html}.`],
    ['in a block of HTML', (html: string) => `<p>Said: ${html}.</p>`],
  ])('sets styling written as HTML %s as the screen sets it', async (_, written) => {
    const cases: [string, string, Record<string, unknown>][] = [
      ['10<sup>-3</sup> m', '-3', { sup: true }],
      ['H<sub>2</sub>O', '2', { sub: true }],
      ['<s>gone</s>', 'gone', { decoration: 'lineThrough' }],
      ['<code>map()</code>', 'map()', { font: 'Mono' }],
      ['<kbd>Ctrl</kbd>', 'Ctrl', { font: 'Mono' }],
      ['<b>bold</b>', 'bold', { bold: true }],
      ['<i>slanted</i>', 'slanted', { italics: true }],
      ['<b>both <i>at once</i></b>', 'at once', { bold: true, italics: true }],
    ];
    for (const [html, text, style] of cases) {
      const { content } = await lessonPdf({ ...lesson, markdown: written(html) });
      expect(runOf(content, text), html).toMatchObject(style);
    }
    const quoted = await lessonPdf({ ...lesson, markdown: written('<q>so</q>') });
    expect(walk(quoted.content, { texts: [], links: [] }).texts.join('')).toContain('Said: “so”.');
  });

  it('prints a word of many runs as runs the writer can wrap, and a short one as one word', async () => {
    const { content } = await lessonPdf({ ...lesson, markdown: '<b>x</b>'.repeat(300) });
    expect(runOf(content, 'x'.repeat(300))).toMatchObject({ bold: true });
    const mixed = await lessonPdf({ ...lesson, markdown: '<b>x</b><i>y</i>'.repeat(150) });
    const runs = [runOf(mixed.content, 'x'), runOf(mixed.content, 'y')];
    expect(runs).toMatchObject([{ wordBreak: 'break-all' }, { wordBreak: 'break-all' }]);
    const short = await lessonPdf({ ...lesson, markdown: 'Water is H<sub>2</sub>O here.' });
    expect(runOf(short.content, '2')).not.toHaveProperty('wordBreak');
  });

  it('wraps a line of code that the page is too narrow for, and marks where', () => {
    const line = `echo LONGCODE${'x'.repeat(180)}TAIL`;
    const runs = codeRuns(`${line}\n  short`, 470, 8) as { text: string }[];
    const lines = runs
      .map((each) => each.text)
      .join('')
      .split('\n');
    const columns = Math.floor(470 / (8 * 0.6));
    expect(lines.length).toBeGreaterThan(3);
    expect(lines.every((each) => [...each].length <= columns)).toBe(true);
    expect(lines.slice(1, -1).every((each) => each.startsWith(`${WRAPPED} `))).toBe(true);
    expect(lines.at(-1)).toBe('  short');
    const whole = lines.slice(0, -1).map((each) => each.replace(`${WRAPPED} `, ''));
    expect(whole.join('')).toBe(line);
    // A line with spaces is cut after one, so that no word is split.
    const words = codeRuns(`${'word '.repeat(30)}end`, 200, 8) as { text: string }[];
    expect(words[0]!.text.endsWith('word \n')).toBe(true);
  });

  it('prints the reflection written beside the check after its questions', async () => {
    const reflected = { ...lesson, check_reflection: 'Measure the hit rate.' };
    const { texts } = walk((await lessonPdf(reflected)).content, { texts: [], links: [] });
    const at = (text: string) => texts.indexOf(text);
    expect(at('YOUR IMPLEMENTATION REFLECTION')).toBeGreaterThan(at('What does this print?'));
    expect(at('Measure the hit rate.')).toBeGreaterThan(at('YOUR IMPLEMENTATION REFLECTION'));
  });

  it("prints a language lesson's writing and speaking beside their prompts", async () => {
    const language: NonNullable<LessonDocument['language']> = {
      scenario: 'Im Café',
      can_do: '',
      phrases: [],
      dialogue: [],
      speaking_prompt: 'Order a coffee.',
      writing_prompt: 'Write to a friend.',
      listen_text: '',
      work: {
        writing_response: 'Lieber Tom, ich trinke Kaffee.',
        speaking_completed: true,
        listened: true,
        confidence: 4,
      },
    };
    const { texts } = walk((await lessonPdf({ ...lesson, language })).content, {
      texts: [],
      links: [],
    });
    const at = (text: string) => texts.indexOf(text);
    expect(at('YOUR SPEAKING')).toBeGreaterThan(at('Order a coffee.'));
    expect(texts).toContain('Spoken aloud, rated 4 · Mostly clear.');
    expect(at('YOUR WRITING')).toBeGreaterThan(at('Write to a friend.'));
    expect(at('Lieber Tom, ich trinke Kaffee.')).toBeGreaterThan(at('YOUR WRITING'));
    const quiet = { ...language, work: { ...language.work!, speaking_completed: false } };
    const without = walk((await lessonPdf({ ...lesson, language: quiet })).content, {
      texts: [],
      links: [],
    });
    expect(without.texts).not.toContain('YOUR SPEAKING');
  });
});

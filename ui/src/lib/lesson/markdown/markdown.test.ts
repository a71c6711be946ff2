// @vitest-environment jsdom
import { describe, expect, test } from 'vitest';
import { parseHint } from '../vocabulary';
import { renderMarkdown } from './render';
import { sanitiseDrawing } from './sanitise';
import { dressLesson, learnMinutes } from './sections';

function htmlOf(fragment: DocumentFragment): string {
  const box = document.createElement('div');
  box.append(fragment);
  return box.innerHTML.trim();
}

describe.each([true, false])('written text (inline: %s)', (inline) => {
  test.each([
    'Array<string>',
    'Map<B, Set<U>>',
    'Use a <div>',
    'Use a <DIV>',
    'List<A> of <B>',
    '<section>',
    '<img>',
    '<!-- a comment -->',
    '<script>if (a<b) go()</script>',
    '<style>body { display: none }</style>',
    '<form action="/away"><input autofocus><button>Go</button></form>',
    '<iframe src="/"></iframe>',
    '“___, sagt er, kommt ___.”',
    '___st du mit ge___?',
    'Er ______ und (___) ___!',
  ])('shows %s as it was written', (text) => {
    expect(renderMarkdown(text, { inline }).textContent.trim()).toBe(text);
  });

  test.each([
    '<div style="position:fixed" class="window" id="app-root" popover onclick="go()">x</div>',
    '<div><style>* { color: red }</style><form><input></form></div>',
    '<img src="x" onerror="go()" name="desk">',
    '[x](javascript:go()) <a href="javascript:go()" target="_blank">y</a>',
    '<svg overflow="visible"><foreignObject><img src=x onerror=go()></foreignObject></svg>',
    '- [x] a task',
    '```"><img src=x onerror=go()>\ncode\n```',
  ])('keeps nothing active of %s', (text) => {
    const active =
      'style, form, input, .window, [style], [id], [name], [popover], [overflow], [target], [href], [onclick], [onerror]';
    expect(renderMarkdown(text, { inline }).querySelector(active)).toBeNull();
  });

  test('keeps a gap inside an emphasis', () => {
    const emphasis = renderMarkdown('_Ich heiße ___._', { inline }).querySelector('em');
    expect(emphasis?.textContent).toBe('Ich heiße ___.');
  });

  test('reads a tag written in capitals as HTML does', () => {
    const shown = renderMarkdown(
      'See <A HREF="https://developer.mozilla.org/">the docs</A>, <B>bold</B><BR>and <Kbd>q</Kbd>',
      { inline },
    );
    expect(shown.querySelector('a')?.getAttribute('href')).toBe('https://developer.mozilla.org/');
    expect(shown.querySelector('a')?.textContent).toBe('the docs');
    expect(htmlOf(shown)).toContain('<b>bold</b><br>and <kbd>q</kbd>');
  });

  test('keeps a name that only looks like a tag as written, beside real tags of that name', () => {
    const shown = renderMarkdown(
      'A List<A> of <B>, then <B>bold</B> and <A HREF="https://example.com/">a link</A>. The rest.',
      { inline },
    );
    expect(shown.textContent.trim()).toBe('A List<A> of <B>, then bold and a link. The rest.');
    expect([...shown.querySelectorAll('b, a')].map((tag) => tag.textContent)).toEqual([
      'bold',
      'a link',
    ]);
  });

  test.each([
    ['<b/>', 'b'],
    ['<i />', 'i'],
    ['<a href="https://example.org/s2"/>', 'a'],
  ])('shows %s, which HTML would read as an opening tag, as it was written', (tag, name) => {
    const shown = renderMarkdown(`Before ${tag} after, and **the rest**.`, { inline });
    expect(shown.textContent.trim()).toBe(`Before ${tag} after, and the rest.`);
    // An address written in it may still be a link of its own, but holds none of what follows.
    const opened = [...shown.querySelectorAll(name)].map((tag) => tag.textContent);
    expect(opened.filter((text) => text.includes('after'))).toEqual([]);
  });

  test('keeps real markup', () => {
    const html = htmlOf(
      renderMarkdown('Press <kbd>a<b c</kbd><br>for *x*<sup>2</sup> &amp; `<i>`', { inline }),
    );
    expect(html).toContain(
      'Press <kbd>a&lt;b c</kbd><br>for <em>x</em><sup>2</sup> &amp; <code>&lt;i&gt;</code>',
    );
  });
});

test('a self-closed tag pairs as HTML pairs it, and a drawing closes its elements itself', () => {
  const shown = renderMarkdown(
    'Now <b/>bold</b> and plain.\n\n<svg viewBox="0 0 4 4"><circle r="1"/><rect width="2"/></svg> after.\n\nThe rest.',
  );
  expect([...shown.querySelectorAll('b')].map((tag) => tag.textContent)).toEqual(['bold']);
  expect(shown.querySelectorAll('svg circle, svg rect')).toHaveLength(2);
  expect(shown.querySelector('circle rect, circle circle')).toBeNull();
  expect(shown.querySelector('p:last-child')?.textContent).toBe('The rest.');
});

test('a tag-looking name in one paragraph leaves the paragraphs after it as they are', () => {
  const shown = renderMarkdown(
    '## Generics\n\nA List<A> of <B> holds both.\n\n- <B>Read</B> it\n- then <b>write</b>\n\nThe rest.',
  );
  expect(shown.querySelector('p')?.textContent).toBe('A List<A> of <B> holds both.');
  expect([...shown.querySelectorAll('b')].map((tag) => tag.textContent)).toEqual(['Read', 'write']);
  expect(shown.querySelector('p:last-child b, b p')).toBeNull();
});

test('a picture from elsewhere leaves only its words, and one written into the text stays', () => {
  const shown = renderMarkdown(
    'See ![the map](https://example.com/map.png) and ![a dot](data:image/png;base64,AAAA).',
  );
  expect([...shown.querySelectorAll('img')].map((image) => image.getAttribute('alt'))).toEqual([
    'a dot',
  ]);
  expect(shown.textContent).toContain('See the map and');
});

test('a diagram keeps its source through the sanitiser, and code its language', () => {
  const source = 'flowchart LR\n  A["<b>"] --> B';
  const page = renderMarkdown(
    `\`\`\`Mermaid title\n${source}\n\`\`\`\n\n\`\`\`TS x\na < b\n\`\`\``,
  );

  expect(
    decodeURIComponent(page.querySelector('[data-mermaid]')?.getAttribute('data-mermaid') ?? ''),
  ).toBe(source);
  expect(page.querySelector('.code-frame')?.textContent).toBe('tsa < b');
});

test('a drawing loses its links but not what they held', () => {
  const drawing = sanitiseDrawing(
    '<svg><a href="https://example.org"><text>Cache</text></a></svg>',
  );
  expect(htmlOf(drawing)).toBe('<svg><text>Cache</text></svg>');
});

test.each([
  ['~12 min · Walk through the trace', { minutes: 12, text: 'Walk through the trace' }],
  ['12 minutes: trace', { minutes: 12, text: 'trace' }],
  ['≈ 7 mins — why', { minutes: 7, text: 'why' }],
  ['5 MIN | warm-up', { minutes: 5, text: 'warm-up' }],
  ['12 min', null],
  ['about 12 min · x', null],
  ['3 minor faults', null],
])('the hint in "%s"', (line, hint) => {
  expect(parseHint(line)).toEqual(hint);
});

test('a lesson gets its sections, hints, callouts and captions', () => {
  const page = renderMarkdown(
    [
      '## CORE mechanics ',
      '*~4 min · &lt;img src=x&gt;*',
      '> **Watch out**: it bites.',
      '> **Note** plain.',
      '## ?!',
      '*~9 min · see* [this](https://example.org)',
      '```mermaid\npie\n```',
      'A caption.',
      '## Key takeaways',
      '*2 min - recall*',
    ].join('\n\n'),
  );
  const sections = dressLesson(page, 'beginner');
  const texts = (selector: string) =>
    Array.from(page.querySelectorAll(selector), (node) => node.textContent.trim());

  expect(sections.map(({ id, display, icon }) => [id, display, icon])).toEqual([
    ['lesson-section-core-mechanics', 'How it works', 'cog'],
    ['lesson-section-1', '?!', 'book-open'],
    ['lesson-section-key-takeaways', 'Remember', 'bookmark-check'],
  ]);
  expect(texts('h2')).toEqual(['01How it works', '?!', '03Remember']);
  expect(learnMinutes(sections)).toBe(6);
  expect(texts('.lesson-hint')).toEqual(['~4 min <img src=x>', '~2 min recall']);
  expect(texts('.lesson-callout')).toEqual(['Watch out it bites.']);
  expect(texts('.lesson-caption')).toEqual(['A caption.']);
});

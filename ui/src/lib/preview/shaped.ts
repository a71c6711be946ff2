// The sample lesson written in the shape a video is made from: known sections in their order, each
// with its reading-time hint, and callouts, made from the seed's own lesson.
import type { SeedLesson } from './seed';

const WORDS_PER_MINUTE = 200;

/** The seed's sections that stand for each known section, by their titles, and what each is for. */
const KNOWN: [string, RegExp, string][] = [
  ['Why this matters', /why this matters/i, 'the stakes'],
  ['The simple version', /simple version/i, 'an analogy and its limit'],
  ['Core mechanics', /core mechanic|how it works/i, 'the mechanism, derived'],
  ['Mental model', /mental model|sizing/i, 'a model you can check'],
  ['Runnable experiment', /experiment/i, 'see it for yourself'],
  ['Trade-offs and failure modes', /trade-off|failure/i, 'decisions and what breaks'],
];

function sectionsOf(markdown: string): { title: string; body: string }[] {
  return markdown
    .split(/^## /m)
    .slice(1)
    .map((part) => {
      const [title = '', ...body] = part.split('\n');
      return { title: title.trim(), body: body.join('\n').trim() };
    });
}

function hinted(title: string, body: string, what: string): string {
  const minutes = Math.max(1, Math.round(body.split(/\s+/).length / WORDS_PER_MINUTE));
  return `## ${title}\n\n*~${minutes} min · ${what}*\n\n${body}`;
}

export function shapedLesson(lesson: SeedLesson): SeedLesson {
  const sections = sectionsOf(lesson.markdown);
  const parts = KNOWN.flatMap(([title, matches, purpose]) => {
    const found = sections.find((section) => matches.test(section.title));
    return found ? [hinted(title, found.body, purpose)] : [];
  });
  const [first, ...rest] = lesson.key_takeaways;
  if (first) parts.splice(1, 0, `> **Key idea:** ${first}`);
  parts.push(hinted('Practical exercise', lesson.exercise.instructions, 'what you will build'));
  parts.push(
    hinted(
      'Key takeaways',
      [first, ...rest]
        .filter(Boolean)
        .map((line) => `- ${line}`)
        .join('\n'),
      'what to remember',
    ),
  );
  return { ...lesson, markdown: parts.join('\n\n') };
}

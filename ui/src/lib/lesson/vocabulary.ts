import type { IconName } from './icons';

export type Level = 'standard' | 'beginner';

export interface KnownSection {
  title: string;
  icon: IconName;
  purpose: string;
  beginnerTitle: string;
}

const section = (
  title: string,
  icon: IconName,
  purpose: string,
  beginnerTitle = title,
): KnownSection => ({ title, icon, purpose, beginnerTitle });

/** The sections that a lesson is written in, in their order. */
const SECTIONS = [
  section('Why this matters', 'target', 'the stakes'),
  section('The simple version', 'lightbulb', 'an analogy and its limit'),
  section('Core mechanics', 'cog', 'the mechanism, derived', 'How it works'),
  section('Mental model', 'brain', 'a model you can check', 'The picture to keep in your head'),
  section('Runnable experiment', 'flask-conical', 'see it for yourself', 'Try it yourself'),
  section(
    'Production architecture lens',
    'server',
    'where it lives in a real system',
    'Where you will meet this in real work',
  ),
  section(
    'Trade-offs and failure modes',
    'scale',
    'decisions and what breaks',
    'Common mistakes and how to spot them',
  ),
  section(
    'Migration and observability',
    'route',
    'change it safely, watch it',
    'Checking what happened, and undoing it',
  ),
  section('Practical exercise', 'hammer', 'what you will build', 'What you will build'),
  section('Key takeaways', 'bookmark-check', 'what to remember', 'Remember'),
];

export function knownSection(heading: string): KnownSection | undefined {
  const title = heading.trim().toLowerCase();
  return SECTIONS.find((known) => known.title.toLowerCase() === title);
}

/** A section's heading as the lesson shows it, which a beginner's lesson words more plainly. */
export function shownTitle(heading: string, level: Level): string {
  const known = knownSection(heading);
  return known && level === 'beginner' ? known.beginnerTitle : heading.trim();
}

export interface Callout {
  kind: 'key' | 'warn' | 'try' | 'example' | 'decision' | 'evidence';
  icon: IconName;
}

const CALLOUTS = new Map<string, Callout>([
  ['key idea', { kind: 'key', icon: 'key-round' }],
  ['watch out', { kind: 'warn', icon: 'triangle-alert' }],
  ['try it', { kind: 'try', icon: 'play' }],
  ['example', { kind: 'example', icon: 'quote' }],
  ['decision', { kind: 'decision', icon: 'git-fork' }],
  ['evidence', { kind: 'evidence', icon: 'book-open' }],
]);

/** The callout that a blockquote's opening bold run names, with its label as written. */
export function calloutOf(boldText: string): (Callout & { label: string }) | undefined {
  const label = boldText.trim().replace(/\s*:$/, '');
  const callout = CALLOUTS.get(label.toLowerCase());
  return callout && { ...callout, label };
}

export interface ReadingHint {
  minutes: number;
  text: string;
}

/** Reads a line such as "~12 min · Walk through the trace". */
export function parseHint(line: string): ReadingHint | null {
  const [, minutes, text] =
    /^[~≈]?\s*(\d+)\s*(?:minutes|mins|min)\b\s*[-·–—:•|]?\s*(.+)$/is.exec(line.trim()) ?? [];
  return text ? { minutes: Number(minutes), text } : null;
}

export function sectionId(heading: string, index: number): string {
  const slug = heading
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-|-$/g, '');
  return `lesson-section-${slug || index}`;
}

/**
 * What a drawn diagram says beyond its name to a screen reader, on the screen and in print: its
 * nodes and edges as the lesson wrote them.
 */
export function diagramDescription(source: string): string {
  return source.trim();
}

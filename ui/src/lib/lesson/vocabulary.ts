import { BEGINNER_SECTION_TITLES, LESSON_SECTION_TITLES } from '$lib/api/generated';
import type { IconName } from './icons';

export type Level = 'standard' | 'beginner';

export interface KnownSection {
  title: string;
  icon: IconName;
  purpose: string;
  beginnerTitle: string;
}

/** What each section, in the lesson's order, is drawn with and is for. */
const LOOKS: [IconName, string][] = [
  ['target', 'the stakes'],
  ['lightbulb', 'an analogy and its limit'],
  ['cog', 'the mechanism, derived'],
  ['brain', 'a model you can check'],
  ['flask-conical', 'see it for yourself'],
  ['server', 'where it lives in a real system'],
  ['scale', 'decisions and what breaks'],
  ['route', 'change it safely, watch it'],
  ['hammer', 'what you will build'],
  ['bookmark-check', 'what to remember'],
];

/** The sections that a lesson is written in, in their order, titled as the back end titles them. */
const SECTIONS: KnownSection[] = LESSON_SECTION_TITLES.map((title, at) => {
  const [icon, purpose] = LOOKS[at]!;
  return { title, icon, purpose, beginnerTitle: BEGINNER_SECTION_TITLES[at]! };
});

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

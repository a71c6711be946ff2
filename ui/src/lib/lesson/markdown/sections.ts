import { twoDigits } from '$lib/format';
import { iconElement, type IconName } from '../icons';
import {
  calloutOf,
  knownSection,
  parseHint,
  sectionId,
  shownTitle,
  type Level,
  type ReadingHint,
} from '../vocabulary';
import { element } from './element';

export interface LessonSection {
  index: number;
  id: string;
  title: string;
  /** The title as shown, which differs for a beginner. */
  display: string;
  icon: IconName;
  purpose: string;
  hint: ReadingHint | null;
  element: HTMLElement;
}

const LONGEST_CAPTION_CHARACTERS = 220;

/** Dresses rendered Markdown as a lesson, and returns its sections. */
export function dressLesson(root: ParentNode, level: Level): LessonSection[] {
  const sections = Array.from(root.querySelectorAll('h2'), (heading, index) =>
    dressSection(heading, index, level),
  );
  root.querySelectorAll('blockquote').forEach(dressCallout);
  for (const paragraph of root.querySelectorAll('.mermaid-block + p')) {
    if ([...paragraph.textContent].length <= LONGEST_CAPTION_CHARACTERS)
      paragraph.className = 'lesson-caption';
  }
  return sections;
}

/** The sum of the sections' reading-time hints; 0 when none has one. */
export function learnMinutes(sections: readonly LessonSection[]): number {
  return sections.reduce((sum, section) => sum + (section.hint?.minutes ?? 0), 0);
}

function dressSection(heading: HTMLElement, index: number, level: Level): LessonSection {
  const title = heading.textContent.trim();
  const known = knownSection(title);
  const display = shownTitle(title, level);
  heading.id = sectionId(title, index);
  heading.classList.add('lesson-heading');
  if (known) {
    const mark = element(
      'span',
      'lesson-heading-mark',
      iconElement(known.icon, 18),
      twoDigits(index + 1),
    );
    mark.setAttribute('aria-hidden', 'true');
    heading.classList.add('lesson-heading-known');
    heading.replaceChildren(mark, display);
  }
  return {
    index,
    id: heading.id,
    title,
    display,
    icon: known?.icon ?? 'book-open',
    purpose: known?.purpose ?? '',
    hint: dressHint(heading),
    element: heading,
  };
}

function dressHint(heading: HTMLElement): ReadingHint | null {
  const paragraph = heading.nextElementSibling;
  const emphasis = paragraph?.matches('p')
    ? paragraph.querySelector(':scope > em:only-child')
    : null;
  if (!paragraph || !emphasis || emphasis.textContent.trim() !== paragraph.textContent.trim())
    return null;
  const hint = parseHint(emphasis.textContent);
  if (!hint) return null;

  const time = element(
    'span',
    'lesson-hint-time',
    iconElement('clock', 12),
    `~${hint.minutes} min`,
  );
  const note = element('p', 'lesson-hint', time, ' ', element('span', '', hint.text));
  note.setAttribute('role', 'note');
  paragraph.replaceWith(note);
  heading.dataset.minutes = String(hint.minutes);
  return hint;
}

function dressCallout(quote: HTMLElement): void {
  const bold = quote.querySelector(':scope > p')?.firstChild;
  const callout = bold?.nodeName === 'STRONG' && calloutOf(bold.textContent ?? '');
  if (!bold || !callout) return;
  const after = bold.nextSibling;
  if (after instanceof Text) after.data = after.data.replace(/^\s*:\s*/, ' ');
  bold.replaceWith(
    element('strong', 'lesson-callout-label', iconElement(callout.icon, 13), callout.label),
  );
  quote.classList.add('lesson-callout', `lesson-callout-${callout.kind}`);
}

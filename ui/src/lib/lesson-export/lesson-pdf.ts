import type { LessonDocument, QuestionDocument } from '$lib/api/generated';
import { twoDigits } from '$lib/format';
import { CONFIDENCE_SCALE } from '$lib/language/production';
import { readMarkdown } from '$lib/lesson/markdown/render';
import { shownTitle, type Level } from '$lib/lesson/vocabulary';
import type { Tokens } from 'marked';
import type { Content, Style, TDocumentDefinitions } from 'pdfmake/interfaces';
import {
  codePanel,
  keepHeadingsWithText,
  markdownBlocks,
  PLAIN,
  rule,
  sectionHead,
  WHOLE_WIDTH,
} from './blocks';
import { inlineRuns, linkable } from './inline';
import { ACCENT, BAD, CONTENT_WIDTH, FAINT, GOOD, INK, MUTED, PAGE_MARGINS } from './palette';
import { wrappable } from './words';

const SEPARATOR = '  ·  ';

/** Symbols that the display face lacks are set in Inter. */
export function displayRuns(text: string): Content[] {
  const runs: { text: string; font?: string }[] = [];
  for (const character of text) {
    const symbol = character.codePointAt(0)! >= 0x2190 && character !== '≈';
    const last = runs.at(-1);
    if (last && (last.font === 'Inter') === symbol) last.text += character;
    else runs.push(symbol ? { text: character, font: 'Inter' } : { text: character });
  }
  return runs;
}

export function boxedNote(label: string, text: string, colour: string): Content {
  return {
    table: {
      widths: WHOLE_WIDTH,
      body: [
        [
          {
            stack: [
              {
                text: label,
                font: 'Mono',
                fontSize: 7,
                color: colour,
                characterSpacing: 0.6,
                margin: [0, 0, 0, 3],
              },
              { text, fontSize: 9, color: INK, lineHeight: 1.35 },
            ],
          },
        ],
      ],
    },
    layout: {
      hLineWidth: () => 0.6,
      vLineWidth: (index: number) => (index === 0 ? 2.5 : 0.6),
      hLineColor: () => colour,
      vLineColor: () => colour,
      paddingLeft: () => 8,
      paddingRight: () => 8,
      paddingTop: () => 6,
      paddingBottom: () => 6,
    },
    margin: [0, 12, 0, 4],
  };
}

function titleBlock(lesson: LessonDocument): Content[] {
  const kicker = [lesson.class_label, lesson.topic, lesson.category].filter(Boolean);
  const facts = [
    lesson.date,
    lesson.level === 'beginner' ? 'written for a beginner' : '',
    lesson.status,
    lesson.score === null ? '' : `score ${Math.round(lesson.score * 100)}%`,
    lesson.tutor ? `tutor ${lesson.tutor}` : '',
  ].filter(Boolean);
  const laid: Content[] = [
    {
      text: kicker.join(SEPARATOR).toUpperCase(),
      font: 'Mono',
      fontSize: 7.5,
      color: ACCENT,
      characterSpacing: 0.8,
      margin: [0, 0, 0, 10],
    },
    {
      text: displayRuns(lesson.title),
      font: 'Display',
      fontSize: 24,
      lineHeight: 1.15,
      margin: [0, 0, 0, 8],
    },
    { text: facts.join(SEPARATOR), font: 'Mono', fontSize: 8, color: MUTED, margin: [0, 0, 0, 14] },
    rule(2, 10),
  ];
  if (lesson.research_note) {
    laid.push(boxedNote('UNVERIFIED · NO DOCUMENTATION WAS RETRIEVED', lesson.research_note, BAD));
  }
  if (lesson.review_notes.length > 0) {
    const notes = lesson.review_notes.map((note) => `• ${note}`).join('\n');
    laid.push(boxedNote("EDITOR'S NOTES", notes, ACCENT));
  }
  return laid;
}

/** Where a speaker's name stands beside their line. */
const SPEAKER_WIDTH = 70;

async function languagePart(language: NonNullable<LessonDocument['language']>) {
  const laid: Content[] = [];
  if (language.phrases.length > 0) {
    laid.push(...sectionHead('Phrases'), {
      table: {
        widths: ['28%', '24%', '48%'],
        body: language.phrases.map((phrase) => [
          { text: phrase.target, bold: true, fontSize: 9.5 },
          { text: phrase.translation, fontSize: 9.5 },
          { text: phrase.note, fontSize: 8, color: MUTED },
        ]),
      },
      layout: 'lightHorizontalLines',
      margin: [0, 0, 0, 10],
    });
  }
  if (language.dialogue.length > 0) {
    laid.push(...sectionHead('Dialogue'));
    for (const line of language.dialogue) {
      laid.push({
        columns: [
          {
            text: line.speaker.toUpperCase(),
            width: SPEAKER_WIDTH,
            font: 'Mono',
            fontSize: 7,
            color: ACCENT,
          },
          {
            width: CONTENT_WIDTH - SPEAKER_WIDTH,
            stack: [
              { text: line.target, fontSize: 10 },
              { text: line.translation, fontSize: 8.5, italics: true, color: MUTED },
            ],
          },
        ],
        margin: [0, 0, 0, 6],
      });
    }
  }
  const { work } = language;
  for (const [title, text, yours] of [
    ['Speaking prompt', language.speaking_prompt, work && spokenNote(work)],
    ['Writing prompt', language.writing_prompt, work?.writing_response && writtenWork(work)],
    ['Listening text', language.listen_text, null],
  ] as const) {
    if (!text.trim() && !yours) continue;
    laid.push(...sectionHead(title));
    if (text.trim()) laid.push({ text, margin: [0, 0, 0, 8] });
    if (yours) laid.push(...yours);
  }
  return laid;
}

type LanguageWork = NonNullable<NonNullable<LessonDocument['language']>['work']>;

/** Whether the learner spoke the exchange aloud, and how they rated it. */
function spokenNote(work: LanguageWork): Content[] | null {
  if (!work.speaking_completed) return null;
  const rating = CONFIDENCE_SCALE.find(({ value }) => value === work.confidence);
  return [
    label('YOUR SPEAKING'),
    {
      text: `Spoken aloud${rating ? `, rated ${rating.label}` : ''}.`,
      fontSize: 9.5,
      margin: [0, 0, 0, 8],
    },
  ];
}

function writtenWork(work: LanguageWork): Content[] {
  return [
    label('YOUR WRITING'),
    { text: work.writing_response, fontSize: 9.5, margin: [0, 0, 0, 8] },
  ];
}

function label(text: string): Content {
  return { text, font: 'Mono', fontSize: 7, color: MUTED, margin: [0, 6, 0, 3] };
}

async function practicePart(exercise: NonNullable<LessonDocument['exercise']>) {
  const laid: Content[] = [
    ...sectionHead('Practice'),
    { text: exercise.title, bold: true, fontSize: 12, margin: [0, 0, 0, 6] },
  ];
  if (exercise.deliverable) laid.push(boxedNote('DONE LOOKS LIKE', exercise.deliverable, GOOD));
  laid.push(...(await markdownBlocks(exercise.instructions, PLAIN)));
  if (exercise.starter_code) laid.push(label('STARTER CODE'), codePanel(exercise.starter_code));
  if (exercise.hints.length > 0) {
    laid.push(label('HINTS'), {
      ol: exercise.hints.map((hint) => ({ text: inlineLine(hint), fontSize: 9 })),
      markerColor: ACCENT,
      margin: [2, 0, 0, 8],
    });
  }
  if (exercise.draft?.trim()) laid.push(label('YOUR WORK'), codePanel(exercise.draft));
  if (exercise.reflection?.trim()) {
    laid.push(label('YOUR REFLECTION'), { text: exercise.reflection, fontSize: 9.5 });
  }
  if (exercise.completed) {
    laid.push({
      text: 'Practice marked complete.',
      font: 'Mono',
      fontSize: 8,
      color: GOOD,
      margin: [0, 6, 0, 0],
    });
  }
  return laid;
}

/** A line of inline Markdown, such as a hint, as the runs the screen shows of it. */
function inlineLine(markdown: string): Content[] {
  const reading = readMarkdown(markdown);
  const blocks = reading.tokens.filter((token) => token.type !== 'space');
  const [only] = blocks;
  if (blocks.length !== 1 || only?.type !== 'paragraph') return [markdown];
  return inlineRuns((only as Tokens.Paragraph).tokens, reading);
}

/**
 * A question's text: its first paragraph as runs, and whatever follows it (the code that a
 * question is about, say) laid out as plain Markdown beneath.
 */
async function questionText(markdown: string, style: Style, width: number): Promise<Content[]> {
  const reading = readMarkdown(markdown);
  const { tokens } = reading;
  const first = tokens.findIndex((token) => token.type === 'paragraph');
  if (first < 0) return [{ ...style, text: markdown }];
  const runs = inlineRuns((tokens[first] as Tokens.Paragraph).tokens, reading);
  const later = tokens
    .slice(first + 1)
    .map((token) => token.raw)
    .join('');
  const before = tokens
    .slice(0, first)
    .map((token) => token.raw)
    .join('');
  // The paragraphs around the first take its colour and size, though not its weight.
  const around = async (text: string): Promise<Content[]> => {
    if (!text.trim()) return [];
    const stack = await markdownBlocks(text, PLAIN, width);
    return [
      {
        stack,
        ...(style.color && { color: style.color }),
        ...(style.fontSize && { fontSize: style.fontSize }),
      },
    ];
  };
  return [...(await around(before)), { ...style, text: runs }, ...(await around(later))];
}

const LETTERS = 'ABCDEFGH';
/**
 * Where a question's number, a choice's letter and the word "Why" stand beside its text, which
 * has the width that is left: a column that grows to its longest word runs off the page.
 */
const NUMBER_WIDTH = 22;
const LETTER_WIDTH = 16;
const WHY_WIDTH = 24;

async function question(item: QuestionDocument, level: Level): Promise<Content> {
  // A section goes by the name that the lesson's heading shows.
  const about = [shownTitle(item.section, level), item.objective].filter(Boolean).join(SEPARATOR);
  const headingWidth = CONTENT_WIDTH - NUMBER_WIDTH;
  const choiceWidth = headingWidth - LETTER_WIDTH;
  const whyWidth = headingWidth - WHY_WIDTH;
  const heading: Content[] = await questionText(
    item.prompt,
    { bold: true, fontSize: 10.5 },
    headingWidth,
  );
  if (about) heading.push({ text: about, font: 'Mono', fontSize: 7, color: FAINT });
  const choices: Content[] = [];
  for (const [index, choice] of item.choices.entries()) {
    const correct = item.correct_answer !== null && choice === item.correct_answer;
    const yours = item.your_answer !== null && choice === item.your_answer;
    const letterColour = correct ? GOOD : yours ? ACCENT : FAINT;
    const textColour = correct ? GOOD : yours && item.result === 'incorrect' ? BAD : INK;
    const tag =
      yours && correct ? 'your answer · correct' : yours ? 'your answer' : correct ? 'correct' : '';
    const text = await questionText(choice, { bold: correct, color: textColour }, choiceWidth);
    if (tag) {
      const mark: Content = {
        text: tag,
        font: 'Mono',
        fontSize: 7,
        bold: false,
        color: correct ? GOOD : ACCENT,
      };
      // Beside the choice when it is one line of text, else under it.
      const first = text[0] as { text?: unknown };
      if (text.length === 1 && Array.isArray(first.text)) first.text.push({ text: '   ' }, mark);
      else text.push(mark);
    }
    choices.push({
      columns: [
        {
          text: LETTERS[index] ?? '•',
          width: LETTER_WIDTH,
          font: 'Mono',
          fontSize: 8,
          color: letterColour,
        },
        { width: choiceWidth, stack: text },
      ],
      margin: [NUMBER_WIDTH, 2, 0, 0],
    });
  }
  const explanation: Content[] = item.explanation
    ? [
        {
          columns: [
            {
              text: 'Why',
              width: WHY_WIDTH,
              font: 'Mono',
              fontSize: 7,
              color: MUTED,
              margin: [0, 1.5, 0, 0],
            },
            {
              width: whyWidth,
              stack: await questionText(item.explanation, { fontSize: 9, color: MUTED }, whyWidth),
            },
          ],
          margin: [NUMBER_WIDTH, 4, 0, 0],
        },
      ]
    : [];
  return {
    unbreakable: true,
    stack: [
      {
        columns: [
          {
            text: twoDigits(item.position),
            width: NUMBER_WIDTH,
            font: 'Mono',
            fontSize: 8,
            color: ACCENT,
          },
          { width: headingWidth, stack: heading },
        ],
      },
      ...choices,
      ...explanation,
    ],
    margin: [0, 0, 0, 14],
  };
}

async function checkPart(lesson: LessonDocument, level: Level): Promise<Content[]> {
  const head: Content[] = [
    ...sectionHead('Check'),
    {
      text: lesson.answer_key
        ? 'Correct answers and explanations are included: the check has been submitted.'
        : 'The answer key is withheld until the check is submitted on the desk.',
      fontSize: 8.5,
      italics: true,
      color: MUTED,
      margin: [0, 0, 0, 10],
    },
  ];
  const [first, ...others] = await Promise.all(
    lesson.questions.map((item) => question(item, level)),
  );
  // A question never breaks, so the heading goes with the first one rather than end a page.
  const laid: Content[] = [
    { unbreakable: true, stack: [...head, ...(first ? [first] : [])] },
    ...others,
  ];
  if (lesson.check_reflection) {
    laid.push(label('YOUR IMPLEMENTATION REFLECTION'), {
      text: lesson.check_reflection,
      fontSize: 9.5,
    });
  }
  return laid;
}

function readingList(resources: LessonDocument['resources']): Content[] {
  return [
    ...sectionHead('Reading list'),
    {
      ul: resources.map((resource) => ({
        stack: [
          { text: resource.title || resource.url, bold: true, fontSize: 9.5 },
          linkable(resource.url)
            ? {
                text: resource.url,
                link: resource.url,
                font: 'Mono',
                fontSize: 7.5,
                color: ACCENT,
                decoration: 'underline',
                decorationColor: '#d9d6cc',
              }
            : { text: resource.url, font: 'Mono', fontSize: 7.5, color: MUTED },
          ...(resource.why ? [{ text: resource.why, fontSize: 8.5, color: MUTED }] : []),
        ],
        margin: [0, 0, 0, 6],
      })),
      markerColor: ACCENT,
    },
  ];
}

/** The whole lesson as the PDF writer lays it out on A4. */
export async function lessonPdf(lesson: LessonDocument): Promise<TDocumentDefinitions> {
  const level: Level = lesson.level === 'beginner' ? 'beginner' : 'standard';
  const body: Content[] = [
    ...titleBlock(lesson),
    ...(await markdownBlocks(lesson.markdown, { lesson: true, level })),
  ];
  if (lesson.language) body.push(...(await languagePart(lesson.language)));
  if (lesson.exercise) body.push(...(await practicePart(lesson.exercise)));
  if (lesson.questions.length > 0 || lesson.check_reflection) {
    body.push(...(await checkPart(lesson, level)));
  }
  if (lesson.resources.length > 0) body.push(...readingList(lesson.resources));
  const small = { font: 'Mono', fontSize: 7, color: FAINT };
  return {
    pageSize: 'A4',
    pageMargins: PAGE_MARGINS,
    info: {
      title: lesson.title,
      author: 'Vellacord Reva',
      subject: `${lesson.class_label} · ${lesson.topic}`,
    },
    defaultStyle: { font: 'Inter', fontSize: 10, lineHeight: 1.35, color: INK },
    header: (page) =>
      page === 1
        ? null
        : {
            columns: [
              { ...small, text: lesson.title, width: '50%' },
              {
                ...small,
                text: lesson.class_label.toUpperCase(),
                alignment: 'right',
                width: '50%',
              },
            ],
            margin: [54, 28, 54, 0],
          },
    footer: (page, pages) => ({
      columns: [
        { ...small, text: 'Vellacord Reva', width: '50%' },
        { ...small, text: `${page} / ${pages}`, alignment: 'right', width: '50%' },
      ],
      margin: [54, 24, 54, 0],
    }),
    content: wrappable(body),
    pageBreakBefore: keepHeadingsWithText,
  };
}

import { describe, expect, it } from 'vitest';

import type { CourseDraft, DraftTopic } from '$lib/api/generated';

import { checkDraft } from './editor-check';
import { proseReport } from './prose';

function topic(slug: string, phase: string, prereqs: string[] = []): DraftTopic {
  return {
    slug,
    title: `Working with ${slug}`,
    category: 'language',
    prereqs,
    curriculum: {
      phase,
      core: true,
      learner_outcome: `Explain how ${slug} shapes a program and show it`,
      mechanisms: ['the rules', 'what the compiler checks'],
      production_scenario: 'A service fails in production because a colleague misread it',
      misconceptions: ['it costs time when the program runs'],
      evidence: 'the learner predicts the compiler output',
      artifact: 'a small crate that grows each topic',
      primary_sources: [
        `https://doc.rust-lang.org/book/${slug}.html`,
        `https://doc.rust-lang.org/ref/${slug}.html`,
      ],
      related_concepts: [],
    },
  };
}

function course(topics: DraftTopic[]): CourseDraft {
  return {
    id: 'custom-rust',
    label: 'Rust',
    native_label: '',
    short_code: 'RS',
    title: 'Rust',
    summary: 'A course on writing safe systems programs.',
    context:
      'Teach through small programs that the learner compiles and runs, naming the rule before any tool is shown.',
    outcome:
      'Write, test and ship a small command-line program in Rust that reads files and handles its errors well.',
    environment: 'cargo on Linux',
    source_hosts: ['doc.rust-lang.org'],
    entry_points: [
      { id: 'foundations', label: 'Foundations' },
      { id: 'mechanisms', label: 'Core mechanisms' },
      { id: 'production', label: 'Practical application' },
      { id: 'synthesis', label: 'Integration and capstone' },
    ],
    topics,
  };
}

const sound = () => [
  topic('a', 'foundations'),
  topic('b', 'foundations', ['a']),
  topic('c', 'mechanisms', ['b']),
  topic('d', 'production', ['c']),
  topic('e', 'synthesis', ['d']),
  topic('f', 'elective'),
];

describe("the editor's check", () => {
  it('passes a sound draft', () => {
    expect(checkDraft(course(sound()))).toEqual([]);
  });

  it('flags every topic that leads into a circle, and prerequisites in a later stage', () => {
    const [a, , c, ...rest] = sound();
    c!.prereqs = ['d'];
    a!.prereqs = ['f'];
    const topics = [a!, sound()[1]!, c!, ...rest];
    const issues = checkDraft(course(topics));
    const circles = issues.filter((issue) => issue.message.includes('circle'));
    expect(circles.map((issue) => issue.at)).toEqual(['topics/c', 'topics/d', 'topics/e']);
    expect(issues).toContainEqual({
      at: 'topics/a',
      message: 'prerequisite f sits in a later stage',
    });
    expect(issues).toContainEqual({
      at: 'topics/c',
      message: 'prerequisite d sits in a later stage',
    });
  });

  it('handles a chain as long as a class file can hold', () => {
    const topics = Array.from({ length: 20000 }, (_, n) =>
      topic(`t${n}`, 'foundations', n ? [`t${n - 1}`] : []),
    );
    expect(checkDraft(course(topics)).some((issue) => issue.message.includes('circle'))).toBe(
      false,
    );
  });

  it('names sources off the hosts and stages without a core topic', () => {
    const topics = sound();
    topics[3]!.curriculum.core = false;
    topics[2]!.curriculum.primary_sources[0] = 'https://evil.example/x';
    expect(checkDraft(course(topics))).toEqual([
      {
        at: 'topics/c',
        message: "source https://evil.example/x is not on one of the course's hosts",
      },
      { at: 'topics', message: 'the production stage needs at least one core topic' },
    ]);
  });
});

describe('the prose check', () => {
  it('lets three stock words pass and names the fourth', () => {
    expect(proseReport('A robust, comprehensive and seamless course.')).toBeNull();
    expect(proseReport('A robust, comprehensive, seamless and holistic course.')).toBe(
      '4 stock words where at most 3 pass: "robust", "comprehensive", "seamless", "holistic"',
    );
  });

  it('counts sentence openers only at a sentence start, and ignores code', () => {
    expect(proseReport('Moreover, it runs. moreover it runs.')).toBeNull();
    expect(proseReport('It runs. In conclusion, it runs.')).toBe('"in conclusion"');
    expect(proseReport('see `delve` here')).toBeNull();
    expect(proseReport('We delve; they delve 🚀.')).toBe('"delve" (2x), "emoji"');
  });
});

import { describe, expect, it } from 'vitest';

import type { CourseDraft, CustomCourseView } from '$lib/api/generated';

import {
  addsHost,
  briefChanged,
  briefTutor,
  briefReady,
  draftLine,
  elapsed,
  hostFrom,
  isWritten,
  openingStep,
  renameSlug,
  slugOf,
  takeReply,
  withHost,
} from './builder';

function topic(slug: string, prereqs: string[] = []) {
  return {
    slug,
    title: slug,
    category: 'fundamentals',
    prereqs,
    curriculum: {},
  } as unknown as CourseDraft['topics'][number];
}

function draft(topics = [topic('first-topic')], summary = ''): CourseDraft {
  return { summary, topics } as unknown as CourseDraft;
}

function view(over: Partial<CustomCourseView>): CustomCourseView {
  return {
    draft: draft([topic('a'), topic('b')], 'A summary.'),
    issues: [],
    checks: { blockers: [] },
    working: null,
    ...over,
  } as unknown as CustomCourseView;
}

describe('the class builder', () => {
  it('counts another tutor as a change to the brief, and spaces around its words as none', () => {
    const brief = {
      title: 'Rust',
      outcome: 'write safe programs',
      background: '',
      trusted_hosts: ['doc.rust-lang.org'],
      agent: 'claude',
      model: 'opus',
      custom_agent_bin: '',
    };
    expect(briefChanged({ ...brief, title: ' Rust ' }, brief)).toBe(false);
    for (const changes of [{ agent: 'codex' }, { model: 'sonnet' }, { custom_agent_bin: 'tutor' }])
      expect(briefChanged({ ...brief, ...changes }, brief), JSON.stringify(changes)).toBe(true);
  });

  it("names the desk's own tutor for a brief that names none, as its calls take it", () => {
    const desk = { agent: 'claude', model: 'opus' };
    const none = { agent: '', model: '', custom_agent_bin: '' };
    expect(briefTutor(none, desk)).toEqual(desk);
    expect(briefTutor({ ...none, agent: 'custom' }, desk)).toEqual(desk);
    expect(briefTutor({ ...none, agent: 'codex', model: 'gpt-5.5' }, desk)).toEqual({
      agent: 'codex',
      model: 'gpt-5.5',
    });
    expect(briefTutor({ ...none, agent: 'custom', custom_agent_bin: 'tutor' }, desk)).toEqual({
      agent: 'custom',
      model: 'opus',
    });
    expect(briefTutor(none, { agent: 'claude', model: '' })).toEqual({
      agent: 'claude',
      model: 'runner default',
    });
  });

  it('tells a written draft from the blank one', () => {
    expect(isWritten(draft())).toBe(false);
    expect(isWritten(draft([topic('ownership')]))).toBe(true);
    expect(isWritten(draft(undefined, 'A summary.'))).toBe(true);
    expect(isWritten(draft([topic('first-topic'), topic('b')]))).toBe(true);
  });

  it('opens a class on the step that still needs doing', () => {
    expect(openingStep(view({ working: 'draft' }))).toBe('draft');
    expect(openingStep(view({ draft: draft() }))).toBe('draft');
    expect(openingStep(view({ issues: [{ at: 'summary', message: 'x' }] }))).toBe('review');
    expect(openingStep(view({ checks: { blockers: ['x'] } as CustomCourseView['checks'] }))).toBe(
      'verify',
    );
    expect(openingStep(view({}))).toBe('enroll');
  });

  it('keeps hosts as bare lower-case names, each once', () => {
    expect(hostFrom(' HTTPS://Docs.Python.org/3/library/ ')).toBe('docs.python.org');
    expect(withHost(['docs.python.org'], 'https://docs.python.org/3')).toEqual(['docs.python.org']);
    expect(withHost([], '  ')).toEqual([]);
  });

  it.each([
    ['Docs.Python.org', false],
    ['docs.python.org/3/library/', false],
    ['https://DOCS.python.org\u0085', false],
    ['   ', false],
    ['pypi.org', true],
    ['\ufeffdocs.python.org', true],
  ])('marks %j as a host not added yet: %s', (typed, marked) => {
    expect(addsHost(['docs.python.org'], typed)).toBe(marked);
  });

  it('needs a title and five words of outcome', () => {
    expect(briefReady('Rust', 'write safe programs in')).toBe(false);
    expect(briefReady('Rust', 'write safe  programs in Rust')).toBe(true);
    expect(briefReady(' ', 'write safe programs in Rust')).toBe(false);
  });

  it('reads elapsed time in seconds, then minutes', () => {
    expect(elapsed(42.9)).toBe('42s');
    expect(elapsed(185)).toBe('3m 05s');
  });

  it('keeps the learner’s draft while a save waits, and takes the reply otherwise', () => {
    const mine = draft([topic('mine')]);
    const reply = view({});
    expect(takeReply(mine, reply, true)).toBe(mine);
    expect(takeReply(mine, reply, false)).toEqual(reply.draft);
    expect(takeReply(mine, reply, false)).not.toBe(reply.draft);
  });

  it('renames a slug in the prerequisites that name it', () => {
    const course = draft([topic('a'), topic('b', ['a', 'c'])]);
    renameSlug(course, 'a', 'alpha');
    expect(course.topics[1]?.prereqs).toEqual(['alpha', 'c']);
    expect(slugOf('  Closures & Scope!  ')).toBe('closures-scope');
  });

  it('says what the tutor does on a draft, else its size', () => {
    expect(draftLine('bank', 3, 'manual')).toBe('tutor writing questions…');
    expect(draftLine('sources', 3, 'manual')).toBe('tutor fetching sources…');
    expect(draftLine(null, 1, 'tutor')).toBe('1 topic · tutor');
    expect(draftLine(null, 8, 'import')).toBe('8 topics · import');
  });
});

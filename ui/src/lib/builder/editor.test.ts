import { describe, expect, it } from 'vitest';

import type { CourseDraft } from '$lib/api/generated';

import {
  addTopic,
  dropTopic,
  moveTopic,
  prerequisiteChoices,
  removeTopic,
  setSlug,
  setStage,
} from './editor';
import { checkDraft } from './editor-check';

function course(): CourseDraft {
  const draft: CourseDraft = {
    id: 'custom-rust',
    label: 'Rust',
    native_label: '',
    short_code: 'RS',
    title: 'Rust',
    summary: '',
    context: '',
    outcome: '',
    environment: '',
    source_hosts: [],
    entry_points: [],
    topics: [],
  };
  addTopic(draft, 'foundations');
  addTopic(draft, 'mechanisms');
  addTopic(draft, 'production');
  draft.topics[1]!.prereqs = ['topic-1'];
  draft.topics[2]!.prereqs = ['topic-1', 'topic-2'];
  return draft;
}

describe('the draft editor', () => {
  it('renames a slug everywhere it is a prerequisite', () => {
    const draft = course();
    setSlug(draft, draft.topics[0]!, 'Ownership & Borrowing');
    expect(draft.topics[0]!.slug).toBe('ownership-borrowing');
    expect(draft.topics[2]!.prereqs).toEqual(['ownership-borrowing', 'topic-2']);
    expect(checkDraft(draft).some((issue) => issue.message.includes('is not a topic'))).toBe(false);
  });

  it('removes a topic from the prerequisites of the others', () => {
    const draft = course();
    removeTopic(draft, 0);
    expect(draft.topics.map((topic) => topic.prereqs)).toEqual([[], ['topic-2']]);
  });

  it('moves within the list, makes an elective not core, and offers earlier topics only', () => {
    const draft = course();
    moveTopic(draft, 0, -1);
    moveTopic(draft, 0, 1);
    expect(draft.topics.map((topic) => topic.slug)).toEqual(['topic-2', 'topic-1', 'topic-3']);
    setStage(draft.topics[2]!, 'elective');
    expect(draft.topics[2]!.curriculum.core).toBe(false);
    const choices = prerequisiteChoices(draft, draft.topics[1]!).map((topic) => topic.slug);
    expect(choices).toEqual([]);
  });

  it('gives a new topic the issues that it must still settle', () => {
    const draft = course();
    const messages = checkDraft(draft)
      .filter((issue) => issue.at === 'topics/topic-1')
      .map((issue) => issue.message);
    expect(messages).toContain('learner outcome is too vague');
    expect(messages).toContain('at least two named mechanisms are required');
    expect(messages).toContain('at least two absolute primary-source URLs are required');
  });
});

describe('dragging a topic', () => {
  const order = (draft: CourseDraft) => draft.topics.map((topic) => topic.slug);

  it('lands before or after a slot, counted without the dragged topic', () => {
    const draft = course();
    dropTopic(draft, 0, { index: 1, after: false });
    expect(order(draft)).toEqual(['topic-1', 'topic-2', 'topic-3']);
    dropTopic(draft, 0, { index: 1, after: true });
    expect(order(draft)).toEqual(['topic-2', 'topic-1', 'topic-3']);
    expect(draft.topics[1]!.curriculum.phase).toBe('mechanisms');
  });

  it('lands at the end of a stage, and out of the core in the electives', () => {
    const draft = course();
    dropTopic(draft, 0, { stage: 'elective' });
    expect(order(draft)).toEqual(['topic-2', 'topic-3', 'topic-1']);
    expect(draft.topics[2]!.curriculum.core).toBe(false);
    dropTopic(draft, 2, { stage: 'mechanisms' });
    expect(order(draft)).toEqual(['topic-2', 'topic-1', 'topic-3']);
    expect(draft.topics[1]!.curriculum).toMatchObject({ phase: 'mechanisms', core: false });
  });
});

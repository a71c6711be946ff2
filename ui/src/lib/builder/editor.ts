import type { CourseDraft, DraftIssue, DraftTopic } from '$lib/api/generated';

import { renameSlug, slugOf } from './builder';
import { stageRank } from './editor-check';

export const stageDescriptions: Record<string, string> = {
  foundations: 'the ideas and the first observations',
  mechanisms: 'how it works underneath',
  production: 'using it under real constraints',
  synthesis: 'the capstone that produces the outcome',
};

/** A topic added to a stage: the stage's phase, core, and the lists it must fill. */
export function newTopic(phase: string, number: number): DraftTopic {
  return {
    slug: `topic-${number}`,
    title: '',
    category: 'fundamentals',
    prereqs: [],
    curriculum: {
      phase,
      core: true,
      learner_outcome: '',
      mechanisms: ['', ''],
      production_scenario: '',
      misconceptions: [''],
      evidence: '',
      artifact: '',
      primary_sources: ['', ''],
      related_concepts: [],
    },
  };
}

export function addTopic(draft: CourseDraft, phase: string): DraftTopic {
  const topic = newTopic(phase, draft.topics.length + 1);
  draft.topics.push(topic);
  return topic;
}

/** Takes the topic out, and out of every prerequisite list that names it. */
export function removeTopic(draft: CourseDraft, index: number): void {
  const [removed] = draft.topics.splice(index, 1);
  if (!removed) return;
  for (const topic of draft.topics) {
    topic.prereqs = topic.prereqs.filter((prereq) => prereq !== removed.slug);
  }
}

export function moveTopic(draft: CourseDraft, index: number, by: -1 | 1): void {
  const other = index + by;
  const topic = draft.topics[index];
  const neighbour = draft.topics[other];
  if (!topic || !neighbour) return;
  draft.topics[index] = neighbour;
  draft.topics[other] = topic;
}

/** What is said of a topic that has moved a place, which its card's number shows. */
export function movedText(draft: CourseDraft, topic: DraftTopic): string {
  const place = draft.topics.indexOf(topic) + 1;
  return `${topic.title || 'Untitled topic'} moved to place ${place} of ${draft.topics.length}.`;
}

/** A new slug for the topic, renamed in the prerequisites that named the old one. */
export function setSlug(draft: CourseDraft, topic: DraftTopic, typed: string): void {
  const slug = slugOf(typed);
  renameSlug(draft, topic.slug, slug);
  topic.slug = slug;
}

/** Into a stage, or into the electives, which also stops it being core. */
export function setStage(topic: DraftTopic, phase: string): void {
  topic.curriculum.phase = phase;
  if (phase === 'elective') topic.curriculum.core = false;
}

/** The other topics this one may build on: those of its own stage or an earlier one. */
export function prerequisiteChoices(draft: CourseDraft, topic: DraftTopic): DraftTopic[] {
  return draft.topics.filter(
    (other) =>
      other !== topic &&
      other.slug !== '' &&
      stageRank(other.curriculum.phase) <= stageRank(topic.curriculum.phase),
  );
}

/** Builds on the other topic, or stops building on it. */
export function togglePrereq(topic: DraftTopic, slug: string): void {
  topic.prereqs = topic.prereqs.includes(slug)
    ? topic.prereqs.filter((one) => one !== slug)
    : [...topic.prereqs, slug];
}

/** The editor's blocks: one for each stage, then the electives. */
export function stageBlocks(draft: CourseDraft): { id: string; label: string }[] {
  return [
    ...draft.entry_points.map((stage) => ({ id: stage.id, label: stage.label })),
    { id: 'elective', label: 'Electives' },
  ];
}

/** What a topic's stage can be: the course's stages, each described by its id, or elective. */
export function stageOptions(draft: CourseDraft) {
  return [
    ...draft.entry_points.map((stage) => ({
      value: stage.id,
      label: stage.label || stage.id,
      description: stage.id,
    })),
    { value: 'elective', label: 'Elective', description: 'off the core route' },
  ];
}

/** A topic's place in the whole draft, as its card shows it: "01". */
export function position(draft: CourseDraft, topic: DraftTopic): string {
  return String(draft.topics.indexOf(topic) + 1).padStart(2, '0');
}

export function issuesOf(issues: readonly DraftIssue[], slug: string): DraftIssue[] {
  return issues.filter((issue) => issue.at === `topics/${slug}`);
}

export function counts(draft: CourseDraft) {
  return {
    topics: draft.topics.length,
    core: draft.topics.filter((topic) => topic.curriculum.core).length,
    sources: draft.topics
      .flatMap((topic) => topic.curriculum.primary_sources)
      .filter((url) => url.trim()).length,
    hosts: draft.source_hosts.length,
  };
}

export type DropTarget = { index: number; after: boolean } | { stage: string };

/**
 * Moves the dragged topic to a position (counted in the list without it) or to the end of a
 * stage. It takes the stage it lands in; landing in the electives also makes it not core.
 */
export function dropTopic(draft: CourseDraft, from: number, target: DropTarget): void {
  const [topic] = draft.topics.splice(from, 1);
  if (!topic) return;
  let at: number;
  let phase: string;
  if ('stage' in target) {
    phase = target.stage;
    const last = draft.topics.findLastIndex((one) => one.curriculum.phase === phase);
    at = last < 0 ? draft.topics.length : last + 1;
  } else {
    const index = target.index > from ? target.index - 1 : target.index;
    at = Math.min(index + (target.after ? 1 : 0), draft.topics.length);
    phase =
      draft.topics[Math.min(index, draft.topics.length - 1)]?.curriculum.phase ??
      topic.curriculum.phase;
  }
  draft.topics.splice(at, 0, topic);
  setStage(topic, phase);
}

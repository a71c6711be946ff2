import type { CourseDraft, DraftIssue, DraftTopic } from '$lib/api/generated';

import { proseReport } from './prose';

export const stageIds = ['foundations', 'mechanisms', 'production', 'synthesis'] as const;
const phases = [...stageIds, 'elective'];

export function stageRank(phase: string): number {
  const rank = stageIds.indexOf(phase as (typeof stageIds)[number]);
  return rank < 0 || rank > 2 ? 3 : rank;
}

const words = (text: string) => text.split(/\s+/).filter(Boolean).length;
const blank = (text: string) => text.trim() === '';
const absolute = (url: string) => /^https?:\/\//.test(url);

function hostOf(url: string): string | null {
  const match = /^https?:\/\/([^/?#]*)/.exec(url);
  if (!match) return null;
  const host = (match[1] ?? '').split('@').at(-1)?.split(':')[0]?.trim().toLowerCase() ?? '';
  return host === '' ? null : host;
}

function onHost(hosts: readonly string[], url: string): boolean {
  const host = hostOf(url);
  return host !== null && hosts.some((one) => host === one || host.endsWith(`.${one}`));
}

function proseIssue(at: string, text: string, out: DraftIssue[]) {
  const report = proseReport(text);
  if (report) out.push({ at, message: `reads like a machine wrote it: ${report}` });
}

function courseIssues(draft: CourseDraft, out: DraftIssue[]) {
  const add = (at: string, message: string) => out.push({ at, message });
  if (blank(draft.label)) add('label', 'give the class a name');
  const code = draft.short_code.trim();
  if (code === '' || [...code].length > 4)
    add('short_code', 'a short code is one to four characters');
  if (words(draft.summary) < 6) add('summary', 'the summary needs a sentence');
  if (words(draft.outcome) < 15) {
    add(
      'outcome',
      'the outcome names what you will be able to make or do at the end; say it in at least fifteen words',
    );
  }
  if (words(draft.context) < 15) {
    add(
      'context',
      'the context tells the tutor how this subject should be taught; at least fifteen words',
    );
  }
  if (words(draft.environment) < 3) add('environment', 'name the working environment');
  proseIssue('summary', draft.summary, out);
  proseIssue('outcome', draft.outcome, out);
  proseIssue('context', draft.context, out);
  if (draft.source_hosts.length === 0) add('source_hosts', 'add at least one documentation host');
  for (const host of draft.source_hosts) {
    if (blank(host) || host.includes('/') || /\s/.test(host) || !host.includes('.')) {
      add('source_hosts', `${JSON.stringify(host)} is not a hostname`);
    }
  }
  const ids = draft.entry_points.map((stage) => stage.id);
  if (ids.join(' ') !== stageIds.join(' ')) {
    add(
      'entry_points',
      'the four stages must be foundations, mechanisms, production and synthesis, in that order',
    );
  }
  if (draft.entry_points.some((stage) => blank(stage.label)))
    add('entry_points', 'every stage needs a label');
  if (draft.topics.length < 6) add('topics', 'a course needs at least 6 topics');
  if (draft.topics.length > 60) add('topics', 'a course holds at most 60 topics');
}

function briefIssues(topic: DraftTopic, at: string, out: DraftIssue[]) {
  const brief = topic.curriculum;
  const add = (message: string) => out.push({ at, message });
  if (!phases.includes(brief.phase)) {
    add('phase must be foundations, mechanisms, production, synthesis, or elective');
  }
  if (words(brief.learner_outcome) < 8) add('learner outcome is too vague');
  if (brief.mechanisms.filter((one) => !blank(one)).length < 2) {
    add('at least two named mechanisms are required');
  }
  if (words(brief.production_scenario) < 8) add('production scenario is too vague');
  if (!brief.misconceptions.some((one) => !blank(one)))
    add('at least one misconception is required');
  if (words(brief.evidence) < 6) add('observable evidence is too vague');
  if (words(brief.artifact) < 6) add('cumulative artifact is too vague');
  if (brief.primary_sources.length < 2 || !brief.primary_sources.every(absolute)) {
    add('at least two absolute primary-source URLs are required');
  }
}

function topicIssues(draft: CourseDraft, out: DraftIssue[]) {
  const bySlug = new Map(draft.topics.map((topic) => [topic.slug, topic]));
  const slugs = new Set<string>();
  const titles = new Set<string>();
  for (const topic of draft.topics) {
    const at = `topics/${topic.slug}`;
    const add = (message: string) => out.push({ at, message });
    if (!/^[a-z0-9-]+$/.test(topic.slug))
      add('a topic slug is lowercase letters, digits and hyphens');
    if (slugs.has(topic.slug)) add('two topics share this slug');
    slugs.add(topic.slug);
    const title = topic.title.trim().toLowerCase();
    if (title === '') add('the topic needs a title');
    else if (titles.has(title)) add('two topics share this title');
    titles.add(title);
    if (blank(topic.category)) add('give the topic a category');
    briefIssues(topic, at, out);
    const brief = topic.curriculum;
    proseIssue(
      at,
      [
        topic.title,
        brief.learner_outcome,
        brief.production_scenario,
        brief.evidence,
        brief.artifact,
        ...brief.mechanisms,
        ...brief.misconceptions,
      ].join('\n'),
      out,
    );
    for (const prereq of topic.prereqs) {
      const named = bySlug.get(prereq);
      if (!named) {
        add(`prerequisite ${prereq} is not a topic`);
        continue;
      }
      if (stageRank(named.curriculum.phase) > stageRank(brief.phase)) {
        add(`prerequisite ${prereq} sits in a later stage`);
      }
      if (prereq === topic.slug) add('a topic cannot require itself');
    }
    for (const url of brief.primary_sources) {
      if (absolute(url) && !onHost(draft.source_hosts, url)) {
        add(`source ${url} is not on one of the course's hosts`);
      }
    }
  }
  for (const stage of stageIds) {
    if (!draft.topics.some((topic) => topic.curriculum.phase === stage && topic.curriculum.core)) {
      out.push({ at: 'topics', message: `the ${stage} stage needs at least one core topic` });
    }
  }
}

/** Whether following prerequisites from the topic leads round in a circle; iterative, so that
 *  no chain is too long for it, and linear thanks to the topics already cleared. */
function circles(draft: CourseDraft, out: DraftIssue[]) {
  const bySlug = new Map(draft.topics.map((topic) => [topic.slug, topic]));
  const free = new Set<string>();
  for (const topic of draft.topics) {
    const onPath = new Set<string>();
    const stack: { slug: string; next: number }[] = [];
    let circle = false;
    const enter = (slug: string) => {
      if (free.has(slug)) return;
      if (onPath.has(slug)) {
        circle = true;
        return;
      }
      onPath.add(slug);
      stack.push({ slug, next: 0 });
    };
    enter(topic.slug);
    for (let top = stack.at(-1); top && !circle; top = stack.at(-1)) {
      const prereqs = bySlug.get(top.slug)?.prereqs ?? [];
      const next = prereqs[top.next++];
      if (next !== undefined) {
        enter(next);
      } else {
        stack.pop();
        onPath.delete(top.slug);
        free.add(top.slug);
      }
    }
    if (circle)
      out.push({ at: `topics/${topic.slug}`, message: 'prerequisites go round in a circle' });
  }
}

/** What the desk would refuse to publish, worked out on every change with the desk's sentences. */
export function checkDraft(draft: CourseDraft): DraftIssue[] {
  const out: DraftIssue[] = [];
  courseIssues(draft, out);
  topicIssues(draft, out);
  circles(draft, out);
  return out;
}

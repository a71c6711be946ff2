import type { CourseBrief, CourseDraft, CustomCourseView } from '$lib/api/generated';
import { trimAsDesk } from '$lib/format';
import { modelName } from '$lib/tutor/runners';

export type Step = 'brief' | 'draft' | 'review' | 'verify' | 'enroll';
export type JobKind = 'draft' | 'review' | 'fix' | 'sources' | 'bank';

/** Practice questions for a published class are written from its own page, and mirrored here. */
export const jobKinds: readonly string[] = [
  'draft',
  'review',
  'fix',
  'sources',
  'bank',
  'practice',
];

/** A new class's blank draft has one placeholder topic and no summary; anything else is written. */
export function isWritten(draft: CourseDraft): boolean {
  return (
    draft.topics.length > 1 ||
    (draft.topics.length === 1 && draft.topics[0]?.slug !== 'first-topic') ||
    draft.summary.trim() !== ''
  );
}

/** Where a class opens: its running draft job or missing draft, then what still needs doing. */
export function openingStep(view: CustomCourseView): Step {
  if (view.working === 'draft' || !isWritten(view.draft)) return 'draft';
  if (view.issues.length > 0) return 'review';
  if (view.checks.blockers.length > 0) return 'verify';
  return 'enroll';
}

/** A typed host as the desk keeps it: no scheme, no path, lower case. */
export function hostFrom(typed: string): string {
  return trimAsDesk(typed)
    .replace(/^[a-z][a-z0-9+.-]*:\/\//i, '')
    .replace(/\/.*$/, '')
    .toLowerCase();
}

/** The list with the typed host added, when it names one that is not there yet. */
export function withHost(hosts: readonly string[], typed: string): string[] {
  return addsHost(hosts, typed) ? [...hosts, hostFrom(typed)] : [...hosts];
}

/** Whether the typed text names a host that the list lacks, read as the desk keeps each. */
export function addsHost(hosts: readonly string[], typed: string): boolean {
  const host = hostFrom(typed);
  return host !== '' && !hosts.some((listed) => hostFrom(listed) === host);
}

/** Whether the learner wrote anything in the brief that `saved` does not hold. */
export function briefChanged(brief: CourseBrief, saved: CourseBrief): boolean {
  return (
    brief.title.trim() !== saved.title.trim() ||
    brief.outcome.trim() !== saved.outcome.trim() ||
    brief.background.trim() !== saved.background.trim() ||
    brief.trusted_hosts.join(' ') !== saved.trusted_hosts.join(' ') ||
    brief.agent !== saved.agent ||
    brief.model !== saved.model ||
    (brief.custom_agent_bin ?? '').trim() !== (saved.custom_agent_bin ?? '').trim()
  );
}

export function briefReady(title: string, outcome: string): boolean {
  return title.trim() !== '' && outcome.trim().split(/\s+/).filter(Boolean).length >= 5;
}

/** "42s", or "3m 05s" from a minute on. */
export function elapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  if (whole < 60) return `${whole}s`;
  return `${Math.floor(whole / 60)}m ${String(whole % 60).padStart(2, '0')}s`;
}

export function jobWords(kind: string, replacing = false): string {
  switch (kind) {
    case 'draft':
      return 'drafting the curriculum';
    case 'review':
      return 'reading the draft back';
    case 'fix':
      return 'changing the draft';
    case 'sources':
      return replacing ? 'finding another source' : 'fetching the sources';
    case 'bank':
      return 'writing the question bank';
    default:
      return kind;
  }
}

/**
 * What a reply does to the screen's working draft. A reply of a job or a poll never replaces the
 * draft that the learner is editing while a save of it waits or runs.
 */
export function takeReply(
  working: CourseDraft | null,
  view: CustomCourseView,
  savePending: boolean,
): CourseDraft {
  if (working && savePending) return working;
  return structuredClone(view.draft);
}

/**
 * Renaming a topic's slug also renames it in the other topics' prerequisites, so that the rename
 * cannot leave a prerequisite that names no topic.
 */
export function renameSlug(draft: CourseDraft, from: string, to: string): void {
  if (from === to) return;
  for (const topic of draft.topics) {
    topic.prereqs = topic.prereqs.map((prereq) => (prereq === from ? to : prereq));
  }
}

/** The slug that a title or a typed slug gives: lower case, other runs one hyphen, 48 at most. */
export function slugOf(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 48);
}

/** The line under a draft in the classes list. */
export function draftLine(working: string | null, topics: number, origin: string): string {
  if (working) {
    const verb =
      {
        draft: 'drafting',
        review: 'reviewing',
        bank: 'writing questions',
        fix: 'changing the draft',
      }[working] ?? 'fetching sources';
    return `tutor ${verb}…`;
  }
  return `${topics} ${topics === 1 ? 'topic' : 'topics'} · ${origin}`;
}

/**
 * The tutor that the builder's calls go to: a brief that names none, or names the custom runner
 * with its command left behind as a class file's import leaves it, takes the desk's own.
 */
export function briefTutor(
  { agent, model, custom_agent_bin }: Pick<CourseBrief, 'agent' | 'model' | 'custom_agent_bin'>,
  desk: { agent: string; model: string } | null | undefined,
): { agent: string; model: string } {
  const custom = agent === 'custom' || agent === 'custom-cli';
  const named = agent.trim() !== '' && !(custom && custom_agent_bin.trim() === '');
  if (!named) return { agent: desk?.agent ?? '', model: modelName(desk?.model ?? '') };
  return { agent, model: modelName(model || desk?.model || '') };
}

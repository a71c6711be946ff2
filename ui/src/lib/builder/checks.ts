import type { CourseDraft, CustomCourseView, SourceCheck } from '$lib/api/generated';

export type Gate = 'review' | 'sources' | 'read' | 'bank';

/** The check whose control starts a job of this kind, which is where its failure is shown. */
export function gateOf(kind: string): Gate | null {
  if (kind === 'review' || kind === 'fix') return 'review';
  if (kind === 'sources' || kind === 'bank') return kind;
  return null;
}

export function gatesDone(view: CustomCourseView) {
  const { checks } = view;
  return {
    review: checks.reviewed && checks.open_findings === 0,
    sources: checks.fetched && checks.unchecked_sources === 0 && checks.pending_sources === 0,
    read: checks.read,
  };
}

/** The fetched sources that did not answer and that the draft still cites, each once. */
export function unanswered(sources: readonly SourceCheck[], draft: CourseDraft): SourceCheck[] {
  const cited = new Set(draft.topics.flatMap((topic) => topic.curriculum.primary_sources));
  const seen = new Set<string>();
  return sources.filter((source) => {
    if (source.state === 'reachable' || !cited.has(source.url) || seen.has(source.url))
      return false;
    seen.add(source.url);
    return true;
  });
}

/** The unanswered sources that are not kept knowingly, which a search for others works through. */
export function pendingSources(view: CustomCourseView, draft: CourseDraft): SourceCheck[] {
  return unanswered(view.sources, draft).filter((source) => !source.accepted);
}

/** What a search for another address for each of `asked` pending sources came back with. */
export function foundLine(asked: number, found: number): string {
  if (found === 0) {
    return asked === 1
      ? 'no other source found; it stays as it was'
      : `no other source found for any of the ${asked}; they stay as they were`;
  }
  if (found < asked) {
    return `another source found for ${found} of the ${asked}; the others stay as they were`;
  }
  return asked === 1
    ? 'another source found and put in its place'
    : `another source found for each of the ${asked}`;
}

export function reviewLine(view: CustomCourseView): string {
  const { checks, review } = view;
  if (!checks.reviewed) return 'not read yet · required';
  if (review.length === 0) return 'read back with nothing to raise';
  const noun = review.length === 1 ? 'finding' : 'findings';
  const open = checks.open_findings;
  let line = `${review.length} ${noun} · ${open > 0 ? `${open} open` : 'all settled'}`;
  if (!checks.review_current) {
    line += ' · read before your last edits; another read is optional and only confirms them';
  }
  return line;
}

export function sourcesLine(view: CustomCourseView, draft: CourseDraft, locked: boolean): string {
  if (locked) return 'after the review';
  if (!view.checks.fetched) return 'not fetched yet · required';
  const reachable = new Set(
    view.sources.filter((source) => source.state === 'reachable').map((source) => source.url),
  ).size;
  const failing = unanswered(view.sources, draft);
  let line = `${reachable} reachable`;
  if (failing.length > 0) {
    const pending = failing.filter((source) => !source.accepted).length;
    line +=
      pending > 0
        ? ` · ${failing.length} did not answer, ${pending} to settle`
        : ` · ${failing.length} did not answer, all kept knowingly`;
  }
  if (view.checks.unchecked_sources > 0) {
    line += ` · ${view.checks.unchecked_sources} added since the last fetch; fetch again`;
  }
  return line;
}

import type {
  CriterionResult,
  DiagnosticView,
  PathTopic,
  Recommendation,
  Response,
  Route,
} from '$lib/api/generated';
import { plural } from '$lib/format';

/** Where a path came from, as in "Revision 2, from a short check." */
export const ROUTE_ORIGINS: Record<Route, string> = {
  diagnostic: 'a short check',
  manual: 'the stage you chose',
  foundations: 'starting from scratch',
};

const GROUP_TITLES = {
  passed: 'Demonstrated',
  needs_practice: 'Needs practice',
  unknown: 'Skipped',
};

/** A check that has begun opens without its introduction. */
export function hasBegun(view: DiagnosticView, responses: Record<string, Response>): boolean {
  const touched = ({ answer, status }: Response) => status !== 'draft' || answer !== '';
  return view.ordinal > 1 || Object.values(responses).some(touched);
}

export function countPassed(criteria: CriterionResult[]): number {
  return criteria.filter(({ verdict }) => verdict === 'passed').length;
}

export function scoreReading(criteria: CriterionResult[]): string {
  const passed = countPassed(criteria);
  if (passed === criteria.length) {
    return 'Every sample held up, so the suggested route starts after the material they cover.';
  }
  if (passed === 0) {
    return 'No sample was demonstrated, so the suggested route starts from the foundations.';
  }
  const skipped = criteria.filter(({ verdict }) => verdict === 'unknown').length;
  const wrong = criteria.length - passed - skipped;
  const misses = [
    wrong > 0 ? `${plural(wrong, 'sample')} did not hold up` : '',
    skipped > 0 ? `${plural(skipped, 'sample')} ${skipped === 1 ? 'was' : 'were'} skipped` : '',
  ];
  return `${misses.filter(Boolean).join(' and ')}, so the suggested route starts at the first stage you did not fully demonstrate.`;
}

export function byVerdict(criteria: CriterionResult[]) {
  return Object.entries(GROUP_TITLES)
    .map(([verdict, title]) => ({
      title,
      members: criteria.filter((criterion) => criterion.verdict === verdict),
    }))
    .filter(({ members }) => members.length > 0);
}

/** How the check measured the course: skills that were skipped stay unassessed, and it says so. */
export function samplingNote(criteria: CriterionResult[]): string {
  const sampled =
    'Every stage of this course was sampled, three skills each. What you did not demonstrate becomes a refresher or the place your lessons start';
  const skipped = criteria.filter((criterion) => criterion.verdict === 'unknown').length;
  if (skipped === 0) return `${sampled}; nothing is left unmeasured.`;
  return `${sampled}; the ${plural(skipped, 'skill')} you skipped ${skipped === 1 ? 'stays' : 'stay'} unassessed.`;
}

/** The reason that all the topics share, or "" when they differ. */
export function commonReason(topics: PathTopic[]): string {
  const [first = '', ...others] = topics.map(({ reason }) => reason.trim());
  return others.every((reason) => reason === first) ? first : '';
}

export function withLabel<Item extends { label: string }>(items: Item[], search: string): Item[] {
  return items.filter(({ label }) => label.toLowerCase().includes(search.toLowerCase()));
}

const holds = (topics: PathTopic[], id: string) => topics.some((topic) => topic.id === id);

/** The refreshers still to run: not checked, bypassed or brought back as a bridge since. */
export function dueRefreshers(path: Recommendation): PathTopic[] {
  const done = [...path.checked, ...path.bypassed, ...path.bridges];
  return path.refreshers.filter(({ id }) => !holds(done, id));
}

/** The topics off the route that no lesson is planned for, as the curriculum counts them. */
export function setAside(path: Recommendation): PathTopic[] {
  const planned = [...dueRefreshers(path), ...path.bridges];
  const off = [...path.earlier_topics, ...path.bypassed, ...path.checked];
  return off.filter(
    ({ id }, index) => !holds(planned, id) && off.findIndex((each) => each.id === id) === index,
  );
}

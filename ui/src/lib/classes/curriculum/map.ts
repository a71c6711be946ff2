import type {
  CurriculumConceptView,
  EntryPoint,
  PathCoverage,
  PathStatus,
} from '$lib/api/generated';
import { isRecord } from '$lib/recovery/published';
import { localPreferences } from '$lib/state';

export type Topic = CurriculumConceptView;

interface Status {
  label: string;
  tone: 'ok' | 'warn' | 'accent' | 'muted';
  meaning: string;
  /** The change of route that a topic of this status is offered. */
  change?: 'bypass' | 'include';
}

export const STATUSES: Record<PathStatus, Status> = {
  completed_here: {
    label: 'Completed here',
    tone: 'ok',
    meaning: 'You finished a lesson on this topic in this class.',
  },
  prior_knowledge_checked: {
    label: 'Prior knowledge checked',
    tone: 'ok',
    meaning: 'A unit challenge showed you already know this, so no lesson is scheduled.',
    change: 'include',
  },
  bypassed_by_choice: {
    label: 'Set aside by choice',
    tone: 'muted',
    meaning: 'You chose to skip it. It was never assessed and earns no credit.',
    change: 'include',
  },
  needs_refresher: {
    label: 'Needs refresher',
    tone: 'warn',
    meaning:
      'A sample for this topic was not demonstrated in your starting-point check, so a short refresher runs before the work that depends on it.',
    change: 'bypass',
  },
  not_assessed: {
    label: 'Not assessed',
    tone: 'muted',
    meaning: 'Before your starting point and never sampled: unknown rather than failed.',
    change: 'include',
  },
  bridge: {
    label: 'Bridge lesson',
    tone: 'warn',
    meaning: 'A gap seen during practice. A short lesson is queued before more dependent work.',
  },
  in_progress: {
    label: 'In progress',
    tone: 'accent',
    meaning: 'A lesson on this topic is open right now.',
    change: 'bypass',
  },
  taught: {
    label: 'Taught',
    tone: 'ok',
    meaning:
      'A lesson on this topic is done. It counts as mastered once the checks and the retrieval that follow show it stuck.',
    change: 'bypass',
  },
  upcoming: {
    label: 'Upcoming',
    tone: 'muted',
    meaning: 'On your route and still ahead of you.',
    change: 'bypass',
  },
};

export const ELECTIVES: EntryPoint = { id: 'elective', label: 'Electives' };

export const isTaught = ({ mastery_state }: Topic) => mastery_state !== 'unseen';
export const isMastered = ({ mastery_state }: Topic) =>
  mastery_state === 'mastered' || mastery_state === 'maintenance';

export function searchTopics(topics: Topic[], search: string): Topic[] {
  const piece = search.trim().toLowerCase();
  return topics.filter(({ title, learner_outcome }) =>
    `${title} ${learner_outcome}`.toLowerCase().includes(piece),
  );
}

/** The stages and then the electives, each only when it holds one of the topics. */
export function byPhase(topics: Topic[], stages: EntryPoint[]) {
  return [...stages, ELECTIVES]
    .map((phase) => ({ phase, topics: topics.filter((topic) => topic.phase === phase.id) }))
    .filter(({ topics }) => topics.length > 0);
}

export function coverageFacts(path: PathCoverage): Record<string, string> {
  const bridges = path.bridges > 0 ? ` · ${path.bridges} bridges` : '';
  return {
    Taught: `${path.taught} / ${path.coverage_total} core`,
    'Mastered on your route': `${path.required_done} / ${path.required_total}`,
    'Course coverage': `${path.coverage_done} / ${path.coverage_total} core mastered`,
    Route: `revision ${path.revision} · from ${path.entry_label}`,
    'Set aside': `${path.set_aside} · ${path.bypassed} bypassed · ${path.checked} checked`,
    Refreshers: `${path.refreshers} first${bridges}`,
  };
}

/** The phases that the learner has folded away, by id. */
type Folds = Record<string, unknown>;

const foldsKey = (courseId: string) => `vellacord-map-folds:${courseId}`;

export function readFolds(courseId: string): Folds {
  try {
    const folds: unknown = JSON.parse(localPreferences.get(foldsKey(courseId)) ?? '{}');
    return isRecord(folds) ? folds : {};
  } catch {
    return {};
  }
}

export function toggleFold(courseId: string, folds: Folds, phaseId: string): Folds {
  const { [phaseId]: folded, ...others } = folds;
  const toggled = folded ? others : { ...others, [phaseId]: true };
  localPreferences.set(foldsKey(courseId), JSON.stringify(toggled));
  return toggled;
}

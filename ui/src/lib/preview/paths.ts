// Recommended, accepted and revised class paths, and the unit challenges that check topics out.
import type {
  AcceptedPath,
  EnrollmentDraft,
  PathSummary,
  PathTopic,
  Recommendation,
  UnitChallengeView,
} from '$lib/api/generated';
import { dueRefreshers, setAside } from '$lib/enrolment/placement';
import { instant } from './clock';
import { isLanguage, referenceOf, stageIndex, topicLabel, topicsOf } from './courses';
import {
  bankQuestions,
  courseFor,
  draftById,
  enrolmentOptions,
  latestAttempt,
  newId,
  saveDraft,
} from './enrolment';
import type { Area } from './handlers';
import { refuse } from './refuse';
import { grade, newRound, questionView, saveResponse, submitRound, type Round } from './rounds';
import { validModel } from './runners';
import { ACCEPTED_PATHS, CHALLENGE, ENROLLMENT, readList, write } from './storage';
import { changed, type World } from './world';

interface StoredPath {
  path: AcceptedPath;
  draft: EnrollmentDraft;
}

interface Challenge {
  attempt_id: string;
  unit: string;
  path_revision: number;
  round: Round;
  applied_revision: number | null;
}

const topic = (courseId: string, id: string, reason: string): PathTopic => ({
  id,
  label: topicLabel(courseId, id),
  reason,
});

export function acceptedPath(courseId: string): AcceptedPath | null {
  return (
    readList<StoredPath>(ACCEPTED_PATHS)
      .filter((each) => each.path.reference.class_id === courseId)
      .at(-1)?.path ?? null
  );
}

export function pathSummary(courseId: string): PathSummary | null {
  const path = acceptedPath(courseId);
  if (!path) return null;
  const { recommendation } = path;
  return {
    class_id: path.reference.class_id,
    path_revision_id: path.reference.path_revision_id,
    revision: path.revision,
    entry_point: recommendation.entry_point,
    entry_label: recommendation.entry_label,
    route: recommendation.route,
    set_aside: setAside(recommendation).length,
    refreshers: dueRefreshers(recommendation).length,
  };
}

function storePath(path: AcceptedPath, draft: EnrollmentDraft) {
  write(ACCEPTED_PATHS, [...readList<StoredPath>(ACCEPTED_PATHS), { path, draft }]);
}

export function recommend(draft: EnrollmentDraft): Recommendation {
  const courseId = draft.course.course_id;
  const course = courseFor(courseId);
  const { entry } = draft.configuration;
  const stages = course.entry_points;
  let entryPoint = stages[0]?.id ?? '';
  let explanation = 'You start at the beginning of the course and meet every topic in order.';
  let criteria: Recommendation['criteria'] = [];
  let attemptId: string | null = null;
  let refreshers: PathTopic[] = [];
  const stale =
    'the setup, goal or diagnostic bank changed; complete a new check or choose a manual starting point';
  if (referenceOf(course).fingerprint !== draft.course.fingerprint) refuse(stale);
  if (entry.route === 'manual') {
    entryPoint = entry.entry_point;
    explanation = 'You chose where to start; the topics before it count as known to you.';
  } else if (entry.route === 'diagnostic') {
    const attempt = latestAttempt(draft.id);
    if (!attempt?.completed) {
      refuse('finish the diagnostic or choose another entry route before reviewing the path');
    }
    criteria = grade(attempt.rounds, bankQuestions(courseId));
    attemptId = attempt.attempt_id;
    const missed = stages.find((stage) =>
      criteria.some((each) => each.entry_point === stage.id && each.verdict !== 'passed'),
    );
    entryPoint = missed?.id ?? stages.at(-1)?.id ?? entryPoint;
    const before = stageIndex(stages, entryPoint);
    refreshers = criteria
      .filter(
        (each) =>
          each.verdict === 'needs_practice' && stageIndex(stages, each.entry_point) < before,
      )
      .map((each) => topic(courseId, each.competency, 'A placement answer missed this.'));
    explanation = missed
      ? `Your check placed you at the first stage with a topic you did not show yet.`
      : 'You showed every stage the check sampled, so you start at the last one.';
  }
  const start = stageIndex(stages, entryPoint);
  const familiar =
    entry.route === 'manual' ? new Set(entry.familiar_competencies) : new Set<string>();
  const earlier = topicsOf(courseId)
    .filter((each) => stageIndex(stages, each.stage) < start || familiar.has(each.id))
    .map((each) => topic(courseId, each.id, 'Before your starting point.'));
  return {
    id: `recommendation-${draft.id}-${draft.revision}-${attemptId ?? entry.route}-${entryPoint}`,
    draft_id: draft.id,
    draft_revision: draft.revision,
    course: draft.course,
    route: entry.route,
    entry_point: entryPoint,
    entry_label: stages.find((stage) => stage.id === entryPoint)?.label ?? entryPoint,
    explanation,
    earlier_topics: earlier,
    refreshers,
    criteria,
    required_outcome: course.outcome,
    assessment_attempt_id: attemptId,
    bypassed: [],
    checked: [],
    bridges: [],
    declined_bridges: [],
  };
}

function revised(
  world: World,
  previous: AcceptedPath,
  recommendation: Recommendation,
): AcceptedPath {
  const courseId = previous.reference.class_id;
  const draft = readList<StoredPath>(ACCEPTED_PATHS).find(
    (each) => each.path.reference.path_revision_id === previous.reference.path_revision_id,
  )?.draft;
  const path: AcceptedPath = {
    ...previous,
    reference: {
      ...previous.reference,
      path_revision_id: `path-${courseId}-${previous.revision + 1}`,
    },
    revision: previous.revision + 1,
    recommendation,
    accepted_at: instant(),
  };
  storePath(path, draft ?? ({} as EnrollmentDraft));
  changed(world, pathSummary(courseId));
  return path;
}

function challengesOf(courseId: string): Challenge[] {
  return readList<Challenge>(CHALLENGE + courseId);
}

function saveChallenge(courseId: string, challenge: Challenge) {
  const rest = challengesOf(courseId).filter((each) => each.attempt_id !== challenge.attempt_id);
  write(CHALLENGE + courseId, [...rest, challenge]);
}

function challengeView(courseId: string, challenge: Challenge): UnitChallengeView {
  const course = courseFor(courseId);
  const questions = bankQuestions(courseId);
  const criteria = grade([challenge.round], questions);
  const topics = (verdict: (passed: boolean) => boolean) =>
    criteria
      .filter((each) => verdict(each.verdict === 'passed'))
      .map((each) => topic(courseId, each.competency, each.label));
  return {
    attempt_id: challenge.attempt_id,
    round_id: challenge.round.round_id,
    revision: challenge.round.revision,
    course_id: courseId,
    unit: challenge.unit,
    unit_label:
      course.entry_points.find((entry) => entry.id === challenge.unit)?.label ?? challenge.unit,
    path_revision: challenge.path_revision,
    questions: challenge.round.question_ids
      .map((id) => questions.find((question) => question.id === id))
      .filter((question) => question !== undefined)
      .map(questionView),
    responses: challenge.round.responses,
    criteria,
    submitted: challenge.round.submitted,
    demonstrated: challenge.round.submitted ? topics((passed) => passed) : [],
    needs_practice: challenge.round.submitted ? topics((passed) => !passed) : [],
    applied_revision: challenge.applied_revision,
    estimated_minutes: Math.max(3, challenge.round.question_ids.length * 2),
  };
}

function openChallenge(courseId: string, roundId: string): Challenge {
  const challenge = challengesOf(courseId).find((each) => each.round.round_id === roundId);
  if (!challenge) refuse('This challenge round is no longer open.');
  return challenge;
}

/**
 * The classes the address switches make active start from the beginning of their course, as if
 * the learner had chosen so; a path accepted before, and kept in local storage, stays.
 */
export function startFromScratch(world: World, courseId: string): void {
  if (acceptedPath(courseId)) return;
  const options = enrolmentOptions(world, courseId);
  const draft = saveDraft(world, {
    id: null,
    expected_revision: null,
    course: options.course,
    configuration: options.default_configuration,
  });
  pathArea(world).accept_class_path({
    input: {
      draft_id: draft.id,
      expected_revision: draft.revision,
      recommendation_id: recommend(draft).id,
    },
  });
}

export function pathArea(world: World) {
  return {
    get_path_recommendation: ({ draftId, expectedRevision }) => {
      const draft = draftById(draftId);
      if (draft.revision !== expectedRevision) {
        refuse(
          'the setup, goal or diagnostic bank changed; complete a new check or choose a manual starting point',
        );
      }
      return recommend(draft);
    },
    accept_class_path: ({ input }) => {
      const draft = draftById(input.draft_id);
      const recommendation = draft.revision === input.expected_revision ? recommend(draft) : null;
      if (!recommendation || recommendation.id !== input.recommendation_id) {
        refuse('The recommendation changed. Review the current path before accepting it.');
      }
      if (!validModel(draft.configuration.tutor.model))
        refuse('Choose a valid model ID before accepting the path.');
      const courseId = draft.course.course_id;
      const revision = (acceptedPath(courseId)?.revision ?? 0) + 1;
      const path: AcceptedPath = {
        reference: {
          class_id: courseId,
          path_revision_id: `path-${courseId}-${revision}`,
          course_snapshot_fingerprint: draft.course.fingerprint,
        },
        revision,
        configuration: draft.configuration,
        recommendation,
        accepted_at: instant(),
      };
      const accepted = {
        ...draft,
        status: 'accepted' as const,
        accepted_class_id: courseId,
        updated_at: instant(),
      };
      write(ENROLLMENT + courseId, accepted);
      storePath(path, accepted);
      const programme = world.programmes.get(courseId);
      if (programme) {
        const { tutor, pace, focus_policy } = draft.configuration;
        Object.assign(programme, {
          agent: tutor.provider,
          model: tutor.model,
          customBin: tutor.custom_agent_bin ?? '',
          sessionMinutes: pace.session_minutes,
          focusPolicy: focus_policy,
        });
      }
      changed(world, pathSummary(courseId));
      return path;
    },
    get_class_path: ({ courseId }) => acceptedPath(courseId),
    revise_class_path: ({ input }) => {
      const courseId = input.course_id;
      const current = acceptedPath(courseId);
      if (!current || current.revision !== input.expected_revision) {
        refuse('The path changed. Review the current revision before revising it.');
      }
      if (isLanguage(courseId))
        refuse('Language paths change through their starting band and target level.');
      if (
        referenceOf(courseFor(courseId)).fingerprint !==
        current.reference.course_snapshot_fingerprint
      ) {
        refuse('The curriculum changed. Review a new path before revising this one.');
      }
      const { change } = input;
      const named = 'topics' in change ? change.topics : [change.topic, change.before];
      const known = new Set(topicsOf(courseId).map((each) => each.id));
      const unknown = named.find((id) => !known.has(id));
      if (unknown) refuse(`${unknown} is not a topic of this course.`);
      const before = current.recommendation;
      const without = (list: PathTopic[], ids: string[]) =>
        list.filter((each) => !ids.includes(each.id));
      const next: Recommendation = { ...before };
      if (change.kind === 'bypass') {
        next.bypassed = [
          ...without(before.bypassed, change.topics),
          ...change.topics.map((id) => topic(courseId, id, 'You chose to skip it.')),
        ];
        next.checked = without(before.checked, change.topics);
      } else if (change.kind === 'include') {
        next.bypassed = without(before.bypassed, change.topics);
        next.checked = without(before.checked, change.topics);
        next.earlier_topics = without(before.earlier_topics, change.topics);
      } else if (change.kind === 'check_out') {
        next.checked = [
          ...without(before.checked, change.topics),
          ...change.topics.map((id) => topic(courseId, id, 'Prior knowledge checked.')),
        ];
        next.bypassed = without(before.bypassed, change.topics);
      } else if (change.kind === 'accept_bridge') {
        next.bridges = [
          ...without(before.bridges, [change.topic]),
          topic(courseId, change.topic, `A bridge before ${topicLabel(courseId, change.before)}.`),
        ];
      } else {
        next.declined_bridges = [
          ...before.declined_bridges.filter((each) => each.topic !== change.topic),
          { topic: change.topic, before: change.before },
        ];
        next.bridges = without(before.bridges, [change.topic]);
      }
      if (JSON.stringify(next) === JSON.stringify(before))
        refuse('That change would leave the route as it is.');
      return revised(world, current, next);
    },
    get_unit_challenge: ({ courseId }) => {
      const latest = challengesOf(courseId).at(-1);
      return latest ? challengeView(courseId, latest) : null;
    },
    start_unit_challenge: ({ courseId, unit, restart }) => {
      const course = courseFor(courseId);
      const questions = bankQuestions(courseId).filter(
        (each) => each.entry_point === unit && each.followup_for === null,
      );
      if (questions.length === 0) refuse('No challenge questions are authored for this unit yet.');
      const open = challengesOf(courseId).filter((each) => !each.round.submitted);
      const other = open.find((each) => each.unit !== unit);
      if (other) {
        const label =
          course.entry_points.find((entry) => entry.id === other.unit)?.label ?? other.unit;
        refuse(`Finish the open ${label} challenge before starting another unit.`);
      }
      const same = open.find((each) => each.unit === unit);
      if (same && !restart) return challengeView(courseId, same);
      const challenge: Challenge = {
        attempt_id: newId('challenge'),
        unit,
        path_revision: acceptedPath(courseId)?.revision ?? 0,
        round: newRound(newId('round'), 1, questions),
        applied_revision: null,
      };
      if (same)
        write(
          CHALLENGE + courseId,
          challengesOf(courseId).filter(
            (each) => each !== same && each.attempt_id !== same.attempt_id,
          ),
        );
      saveChallenge(courseId, challenge);
      return challengeView(courseId, challenge);
    },
    save_unit_challenge_response: ({
      courseId,
      roundId,
      expectedRevision,
      questionId,
      response,
    }) => {
      const challenge = openChallenge(courseId, roundId);
      const question = bankQuestions(courseId).find((each) => each.id === questionId);
      const revision = saveResponse(challenge.round, expectedRevision, question, response);
      saveChallenge(courseId, challenge);
      return revision;
    },
    submit_unit_challenge_round: ({ courseId, roundId, expectedRevision }) => {
      const challenge = openChallenge(courseId, roundId);
      submitRound(challenge.round, expectedRevision);
      saveChallenge(courseId, challenge);
      return challengeView(courseId, challenge);
    },
    apply_unit_challenge: ({ courseId, attemptId, expectedRevision }) => {
      const challenge = challengesOf(courseId).find((each) => each.attempt_id === attemptId);
      const current = acceptedPath(courseId);
      if (!current || current.revision !== expectedRevision) {
        refuse('The path changed. Review the current revision before revising it.');
      }
      const view = challenge ? challengeView(courseId, challenge) : null;
      if (!challenge || !view || view.demonstrated.length === 0) {
        refuse('No sample was demonstrated; the unit stays on your route.');
      }
      const ids = view.demonstrated.map((each) => each.id);
      const checked = current.recommendation.checked.filter((each) => !ids.includes(each.id));
      const path = revised(world, current, {
        ...current.recommendation,
        checked: [...checked, ...ids.map((id) => topic(courseId, id, 'prior knowledge checked'))],
      });
      challenge.applied_revision = path.revision;
      saveChallenge(courseId, challenge);
      return path;
    },
  } satisfies Area;
}

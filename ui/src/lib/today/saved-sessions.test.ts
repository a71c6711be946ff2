import type { ActiveClassroomSessionView } from '$lib/api/generated';
import { expect, test } from 'vitest';
import { continueCaption } from './hero';
import { savedLesson } from './saved-sessions';

const saved = (lifecycle: string, preparation: ActiveClassroomSessionView['preparation']) =>
  ({
    session_id: 'study-1',
    subject_id: 'linux-bash',
    kind: 'engineering',
    label: 'Linux Bash',
    title: 'Pipes',
    runtime: 'study',
    lifecycle,
    preparation,
  }) as ActiveClassroomSessionView;

test.each([
  // The desk writes it now, or is to at its next look: nothing failed, and nothing is retried.
  [
    'written by the desk now',
    saved('preparing', 'preparing'),
    undefined,
    'Pipes',
    'pending',
    null,
    'Preparing Linux Bash…',
  ],
  [
    'queued for the next look of the desk',
    saved('planned', 'queued'),
    undefined,
    'Pipes · the desk prepares it shortly',
    'pending',
    'Start',
    'Start Linux Bash',
  ],
  [
    'started here, before the desk tells it',
    saved('preparing', 'queued'),
    'linux-bash',
    'Pipes',
    'pending',
    null,
    'Preparing Linux Bash…',
  ],
  [
    'started here after a failure',
    saved('preparing', 'stalled'),
    'linux-bash',
    'Pipes',
    'pending',
    null,
    'Preparing Linux Bash…',
  ],
  // Only the learner's start writes it.
  [
    'failed, or cut off with no study time to take it up',
    saved('preparing', 'stalled'),
    undefined,
    'Pipes · preparation did not finish',
    'err',
    'Retry',
    'Retry Linux Bash',
  ],
  [
    'stalled while another class is prepared',
    saved('preparing', 'stalled'),
    'german',
    'Pipes · preparation did not finish',
    'err',
    'Retry',
    'Retry Linux Bash',
  ],
  // A lesson written, whatever else is being prepared.
  [
    'paused, while its class is prepared again',
    saved('paused', 'written'),
    'linux-bash',
    'Pipes',
    'ok',
    'Resume',
    'Resume Linux Bash',
  ],
  [
    'of an earlier build',
    { ...saved('in_progress', 'written'), runtime: 'legacy' } as ActiveClassroomSessionView,
    undefined,
    'Pipes',
    'ok',
    'Resume',
    'Resume Linux Bash',
  ],
])('a lesson %s reads as such', (_, session, preparing, detail, lead, action, hero) => {
  expect(savedLesson(session, preparing)).toMatchObject({ detail, lead, action });
  expect(continueCaption(session, preparing)).toBe(hero);
});

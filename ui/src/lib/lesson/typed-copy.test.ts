// @vitest-environment jsdom
import type { AppStateView } from '$lib/api/generated';
import { beforeEach, expect, test } from 'vitest';
import { dropCopies, followDesk, TypedCopy } from './typed-copy';

const NO_OWNER = { courseId: null, classroomSessionId: null, studySessionId: null };
const study = (id: string) => ({ ...NO_OWNER, studySessionId: id });
const earlier = { ...NO_OWNER, classroomSessionId: 7 };

function desk(restores: number, unfinished: string[]): AppStateView {
  const lessons = unfinished.map((session_id) => ({ session_id, runtime: 'study' }));
  return { restores, active_classroom_sessions: lessons } as unknown as AppStateView;
}

beforeEach(() => localStorage.clear());

test('a copy typed before a restore, or of a lesson no longer unfinished, is let go', () => {
  followDesk(desk(0, ['open', 'shown']), []);
  new TypedCopy('exercise', study('open')).keep('my draft');
  new TypedCopy('answers', study('shown')).keep('Evidence: a');
  new TypedCopy('question', earlier).keep('why?');
  // An earlier build kept the text alone.
  localStorage.setItem('vellacord:unsaved-exercise:study:older', 'typed long ago');
  followDesk(desk(0, ['open', 'shown', 'older']), []);
  expect(new TypedCopy('exercise', study('older')).read()).toBe('typed long ago');

  // The lesson on screen keeps its own, though the desk no longer lists it as unfinished.
  followDesk(desk(0, ['open']), [{ session_id: 'shown', runtime: 'study' }]);
  expect(new TypedCopy('answers', study('shown')).read()).toBe('Evidence: a');
  followDesk(desk(0, ['open']), []);
  expect(localStorage.getItem('vellacord:unsaved-answers:study:shown')).toBeNull();
  expect(new TypedCopy('exercise', study('open')).read()).toBe('my draft');
  expect(new TypedCopy('question', earlier).read()).toBe('why?');

  // After a restore, nothing typed before it is shown or kept, whoever asks first.
  localStorage.setItem('vellacord:unsaved-question:study:open', 'typed long ago');
  followDesk(desk(1, ['open']), []);
  expect(Object.keys(localStorage)).toEqual([]);
  new TypedCopy('exercise', study('open')).keep('typed after it');
  expect(new TypedCopy('exercise', study('open')).read()).toBe('typed after it');
});

test('a lesson that can no longer change lets go of all its copies, and only its own', () => {
  followDesk(desk(3, ['done', 'other']), []);
  for (const kind of ['exercise', 'answers', 'question'] as const) {
    new TypedCopy(kind, study('done')).keep(kind);
    new TypedCopy(kind, study('other')).keep(kind);
  }
  localStorage.setItem('vellacord:reading-size', 'large');
  dropCopies(study('done'));
  expect(Object.keys(localStorage).sort()).toEqual([
    'vellacord:reading-size',
    'vellacord:unsaved-answers:study:other',
    'vellacord:unsaved-exercise:study:other',
    'vellacord:unsaved-question:study:other',
  ]);
});

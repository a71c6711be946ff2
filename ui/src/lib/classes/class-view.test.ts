import { expect, test } from 'vitest';
import type { ClassState } from './class-list';
import { closingNotice, startCaption } from './class-view';

test.each([
  ['stalled', 'Retry preparation', 'Lesson preparation did not finish: Pipes.'],
  ['preparing', 'Preparing…', 'Its lesson is being prepared: Pipes.'],
  ['queued', 'Start lesson', 'The desk prepares this lesson shortly: Pipes.'],
  ['written', 'Resume', 'Saved session: Pipes.'],
])('a saved lesson whose writing is %s offers %s', (standing, caption, notice) => {
  const course = { standing, session: { title: 'Pipes' }, enabled: true } as unknown as ClassState;
  expect(startCaption(course)).toBe(caption);
  expect(closingNotice(course)).toContain(notice);
});

import type { AppointmentView } from '$lib/api/generated';
import { scriptBridge } from '$lib/api/scripted-bridge';
import { store } from '$lib/store';
import { expect, test } from 'vitest';
import { PRESS_UNDER_WAY, TodayActions } from './actions.svelte';

const programs = ['german', 'italian'].map((subject_id) => ({ subject_id, enabled: true }));

test("a press on one class holds that class's controls, saying why, and no other class's", async () => {
  const answer = Promise.withResolvers<null>();
  const bridge = scriptBridge({
    get_app_state: () => ({
      onboarded: true,
      focus: null,
      classroom_programs: programs,
      active_classroom_sessions: [],
    }),
    get_catalog: () => [],
    skip_appointment: () => answer.promise,
  });
  await store.init();
  const actions = new TodayActions();

  const skipping = actions.skip({ course_id: 'german', id: 'german-1' } as AppointmentView);
  expect([actions.busyFor('german'), actions.waitsFor('german')]).toEqual([true, PRESS_UNDER_WAY]);
  expect([actions.busyFor('italian'), actions.waitsFor('italian')]).toEqual([false, '']);
  // A second press on the class does nothing while the first is on its way.
  await actions.skip({ course_id: 'german', id: 'german-2' } as AppointmentView);
  expect(bridge.count('skip_appointment')).toBe(1);
  answer.resolve(null);
  await skipping;
  expect([actions.busyFor('german'), actions.waitsFor('german')]).toEqual([false, '']);
});

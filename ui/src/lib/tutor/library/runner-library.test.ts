import { afterEach, expect, test, vi } from 'vitest';
import { scriptBridge } from '$lib/api/scripted-bridge';
import type { RunnerConfiguration } from '$lib/api/generated';
import { RunnerLibrary } from './runner-library.svelte';

afterEach(() => vi.unstubAllGlobals());

const saved = (): RunnerConfiguration => ({
  runner: 'custom-cli',
  models: ['default'],
  custom_command: '/opt/tutor/run',
});

/** A desk that stores what it is sent, and answers a save only when `answer` is called. */
function desk() {
  let stored = saved();
  let answer = () => {};
  scriptBridge({
    get_runner_configuration: () => structuredClone(stored),
    save_runner_configuration: ({ configuration }: { configuration: RunnerConfiguration }) =>
      new Promise((done) => {
        answer = () => done(structuredClone((stored = configuration)));
      }),
  });
  return { answer: () => answer(), stored: () => stored };
}

async function opened(): Promise<RunnerLibrary> {
  const library = new RunnerLibrary(async () => {});
  await library.select('custom');
  return library;
}

test('a setup is unsaved while it differs from what is stored, and not once typed back', async () => {
  desk();
  const library = await opened();
  expect(library.unsavedRunners).toEqual([]);

  library.setCommand('/opt/tutor/runx');
  library.setShortlist(['default', 'fast']);
  expect([library.unsaved, library.unsavedRunners]).toEqual([true, ['custom']]);
  library.setCommand('/opt/tutor/run');
  expect(library.unsaved).toBe(true);
  library.setShortlist(['default']);
  expect([library.unsaved, library.unsavedRunners]).toEqual([false, []]);

  // The library opened again finds the edit it kept, and weighs it against what is stored.
  library.setCommand('/opt/tutor/other');
  const again = await opened();
  expect([again.customCommand, again.unsaved]).toEqual(['/opt/tutor/other', true]);
  again.setCommand('/opt/tutor/run');
  expect(again.unsavedRunners).toEqual([]);
});

test('a command typed while the setup saves stays as typed, and unsaved', async () => {
  const { answer, stored } = desk();
  const library = await opened();
  library.setCommand('/opt/tutor/sent');
  const saving = library.save();
  library.setCommand('/opt/tutor/typed-meanwhile');
  answer();
  await saving;
  expect(stored().custom_command).toBe('/opt/tutor/sent');
  expect([library.customCommand, library.unsaved]).toEqual(['/opt/tutor/typed-meanwhile', true]);

  // Saved with nothing typed meanwhile, the field shows what is stored and nothing is unsaved.
  const next = library.save();
  answer();
  await next;
  expect([library.customCommand, library.unsaved]).toEqual(['/opt/tutor/typed-meanwhile', false]);
});

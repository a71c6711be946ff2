import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import type { Step } from '$lib/api/generated';
import { previewHandlers } from './index';
import { createWorld } from './world';

beforeEach(() => {
  vi.useFakeTimers();
  vi.stubGlobal('localStorage', { getItem: () => null, setItem: () => {} });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function settle<T>(promise: Promise<T>): Promise<T> {
  await vi.advanceTimersByTimeAsync(60_000);
  return promise;
}

test.each([
  ['missing', 'Finding FFmpeg', true],
  ['full', 'Checking free space', false],
  ['fail', 'Installing Chrome headless shell', false],
  ['no-ffmpeg', 'Finding FFmpeg', false],
])(
  'a video tools install with %s tools ends at "%s", which succeeds: %s',
  async (state, last, ok) => {
    const world = createWorld(`?videoTools=${state}`);
    const kinds = new Set<string>();
    let announced: Step[] = [];
    world.bus.listen('video-tools:progress', (report) =>
      kinds.add((report as { kind: string }).kind),
    );
    world.bus.listen('video-tools:steps', (steps) => (announced = steps as Step[]));
    const desk = previewHandlers(world);

    const steps = await settle(Promise.resolve(desk.install_video_tools({})));

    expect(steps.at(-1)).toMatchObject({ step: last, ok });
    expect(announced).toEqual(steps);
    expect(kinds.has('begin') && kinds.has('end')).toBe(true);
    expect((await desk.get_video_tools({})).installing).toBe(false);
  },
);

test('an update downloads in a dozen reports, then says the preview cannot relaunch', async () => {
  const world = createWorld('?update');
  const reports: number[] = [];
  let downloaded = false;
  world.bus.listen('update:progress', (report) =>
    reports.push((report as { downloaded: number }).downloaded),
  );
  world.bus.listen('update:downloaded', () => (downloaded = true));
  const installing = Promise.resolve(previewHandlers(world).install_update({})).catch(
    (failure: unknown) => failure,
  );

  const failure = await settle(installing);

  expect(reports).toHaveLength(12);
  expect(reports.at(-1)).toBe(14_500_000);
  expect(downloaded).toBe(true);
  expect(failure).toBeInstanceOf(Error);
});

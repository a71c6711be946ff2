import { test as base, expect } from '@playwright/test';
import { serveInterface } from './assets';
import { Desk } from './desk';
import { startKeyring } from './keyring';
import { Service } from './service';

export { expectAccessible, marksUnheard, noteLiveRegions, regionNoted } from './accessibility';
export { ORIGIN } from './assets';
export * from './classes';
export * from './learner';
export * from './screens';
export { pong } from './service';
export { Tutor } from './tutor';
export type { Desk };
export { expect };

export const SMALLEST_WINDOW = { width: 640, height: 540 };

export const test = base.extend<{ desk: Desk; service: Service; keyring: void }>({
  context: async ({ context }, use) => {
    const uncaught: string[] = [];
    context.on('weberror', (failure) => uncaught.push(String(failure.error())));
    await serveInterface(context);
    await use(context);
    expect(uncaught, 'uncaught errors in the page').toEqual([]);
  },

  desk: async ({ context, page }, use, testInfo) => {
    const desk = new Desk(context, page);
    await desk.connect();
    await use(desk);
    try {
      await desk.dispose();
    } finally {
      await testInfo.attach('back-end log', { body: desk.log });
    }
  },

  // eslint-disable-next-line no-empty-pattern -- Playwright reads a fixture's needs from here.
  service: async ({}, use) => {
    const service = new Service();
    await service.start();
    await use(service);
    service.stop();
  },

  keyring: async ({ desk }, use, testInfo) => {
    testInfo.skip(process.platform !== 'linux', 'The private keyring is a Linux one.');
    const stop = await startKeyring(desk.sandbox);
    await use();
    await stop();
  },
});

// The sample back end the interface answers with when it runs in a plain browser, outside the
// desk. It answers every command in the page, from the seed's content and small simulations;
// nothing leaves the page. Nothing here may import the client (`$lib/api` beyond its types): the
// bridge waits for this module while it loads, and would wait for ever.
import type { Bridge } from '$lib/api/bridge';
import { agentsArea } from './agents';
import { builderArea } from './builder';
import { classesArea } from './classes';
import { dataArea } from './data';
import { deskArea } from './desk';
import { enrolmentArea } from './enrolment';
import type { Handlers } from './handlers';
import { lessonArea } from './lessons';
import { pathArea, startFromScratch } from './paths';
import { progressArea } from './progress';
import { refuse } from './refuse';
import { searchArea } from './search';
import { tutoringArea } from './tutoring';
import { updatesArea } from './updates';
import { videoArea } from './video';
import { videoToolsArea } from './video-tools';
import { voicesArea } from './voices';
import { createWorld, type World } from './world';
import { hostCommand } from './host';

declare global {
  interface Window {
    /** The preview's bridge, through which the browser tests call every command in the page. */
    previewDesk?: Bridge;
  }
}

export function previewHandlers(world: World): Handlers {
  return {
    ...deskArea(world),
    ...classesArea(world),
    ...lessonArea(world),
    ...tutoringArea(world),
    ...progressArea(world),
    ...enrolmentArea(world),
    ...pathArea(world),
    ...builderArea(world),
    ...agentsArea(world),
    ...searchArea(world),
    ...voicesArea(world),
    ...updatesArea(world),
    ...dataArea(world),
    ...videoToolsArea(world),
    ...videoArea(world),
  };
}

export function previewBridge(query: string = location.search): Bridge {
  const world = createWorld(query);
  for (const slot of world.slots) {
    try {
      startFromScratch(world, slot.subjectId);
    } catch {
      // Unreadable saved paths: the commands that read them say so.
    }
  }
  const handlers = previewHandlers(world) as unknown as Record<string, (args: object) => unknown>;
  const run = async (command: string, args: object = {}) => {
    if (command.startsWith('plugin:')) return hostCommand(world, command, args);
    const handler =
      handlers[command] ?? refuse(`The browser preview does not know the command ${command}.`);
    return handler(args);
  };
  const bridge: Bridge = {
    label: location.pathname.startsWith('/tray')
      ? 'tray'
      : location.pathname.startsWith('/recovery')
        ? 'recovery'
        : 'main',
    invoke: (command, args) => run(command, args ?? {}),
    invokeRaw: (command, body, headers) => run(command, { body, headers }),
    listen: (event, handler) => world.bus.listen(event, handler),
  };
  // The very bridge the screens use, so that what a test sees is what they see.
  window.previewDesk = bridge;
  return bridge;
}

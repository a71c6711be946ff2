// The update status, and an install that downloads in the page and then cannot relaunch.
import type { UpdateStatus } from '$lib/api/generated';
import { instant } from './clock';
import type { Area } from './handlers';
import { pause, refuse } from './refuse';
import type { World } from './world';

const CURRENT = '1.4.0';
const DOWNLOAD_BYTES = 14_500_000;

export function updatesArea(world: World) {
  const offer = world.switches.update
    ? {
        version: '1.5.0',
        current: CURRENT,
        notes: 'Steadier lesson preparation and a clearer schedule.',
        date: instant(),
      }
    : null;
  let installing = false;
  const status = (): UpdateStatus => ({
    current: CURRENT,
    available: offer,
    checked_at: instant(),
    error: null,
    installing,
    updates_itself: true,
  });
  return {
    get_update_status: () => status(),
    check_for_update: () => status(),
    install_update: async () => {
      if (!offer) refuse('update failed: no update is offered');
      installing = true;
      try {
        for (let report = 1; report <= 12; report += 1) {
          await pause(120);
          world.bus.emit('update:progress', {
            downloaded: Math.round((DOWNLOAD_BYTES * report) / 12),
            total: DOWNLOAD_BYTES,
          });
        }
        world.bus.emit('update:downloaded');
      } finally {
        installing = false;
      }
      refuse(
        'The browser preview downloaded the update but cannot relaunch the desk to install it.',
      );
    },
  } satisfies Area;
}

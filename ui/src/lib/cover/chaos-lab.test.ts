import { expect, test } from 'vitest';
import { ChaosLab } from './chaos-lab.svelte';

/** At this draw every tick sends a request, which hits the cache and arrives after 100 ticks. */
const labOfHits = () => new ChaosLab(() => 0.5);

function run(lab: ChaosLab, ticks: number) {
  for (let tick = 0; tick < ticks; tick++) lab.tick();
  return { served: lab.served > 0, lost: lab.lost > 0, misses: lab.cacheMisses };
}

test.each([
  [[], { served: true, lost: false, misses: 0 }],
  [['web-1', 'web-2'], { served: true, lost: false, misses: 0 }],
  [['web-1', 'web-2', 'web-3'], { served: false, lost: true, misses: 0 }],
  [['cache'], { served: true, lost: false, misses: 300 }],
  [['cache', 'postgres'], { served: false, lost: true, misses: 300 }],
])('with %j down', (killed: string[], outcome) => {
  const lab = labOfHits();
  for (const service of lab.services) service.up = !killed.includes(service.label);

  expect(run(lab, 300)).toEqual(outcome);
  expect(lab.requests.length).toBeLessThanOrEqual(100);
});

test('a request under way is served even if its node is killed', () => {
  const lab = labOfHits();
  run(lab, 10);
  for (const service of lab.services) service.up = false;
  run(lab, 200);

  expect(lab.served).toBe(10);
});

import { createSubscriber } from 'svelte/reactivity';

let onTheirWay = 0;
let changed = () => {};
const subscribe = createSubscriber((update) => {
  changed = update;
  return () => (changed = () => {});
});

/** How many calls of this page the desk has not answered yet. Reactive. */
export function callsOnTheirWay(): number {
  subscribe();
  return onTheirWay;
}

/** Counts a call as on its way until it is answered or refused. */
export async function onItsWay<T>(answer: Promise<T>): Promise<T> {
  count(+1);
  try {
    return await answer;
  } finally {
    count(-1);
  }
}

function count(by: number): void {
  onTheirWay += by;
  // A call may start while a reading is worked out, which must not change state.
  queueMicrotask(() => changed());
}

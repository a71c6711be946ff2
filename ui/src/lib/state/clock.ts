import { createSubscriber } from 'svelte/reactivity';

const tickEverySecond = createSubscriber((update) => {
  const timer = setInterval(update, 1000);
  return () => clearInterval(timer);
});

/** `clock.now` is the time in epoch milliseconds; whatever draws it is redrawn every second. */
export const clock = {
  get now(): number {
    tickEverySecond();
    return Date.now();
  },
};

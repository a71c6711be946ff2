import { restoringPlace } from '$lib/lesson';

const LEARNER_INPUT = ['keydown', 'pointerdown', 'wheel'];

/**
 * Scrolls to where the learner stopped reading. That offset was measured on the finished page, so
 * it is held while diagrams, fonts and the exercise still arrive, or until the learner takes over.
 * Returns the function that gives up without calling `onplaced`.
 */
export function restoreOffset(layout: HTMLElement, offset: number, onplaced: () => void) {
  const watching = new AbortController();
  restoringPlace(layout, true);
  let frame = requestAnimationFrame(hold);

  function hold() {
    if (offset > 0) layout.scrollTop = offset;
    if (offset > 0 && stillGrowing(layout)) frame = requestAnimationFrame(hold);
    else finish();
  }

  function stop() {
    cancelAnimationFrame(frame);
    watching.abort();
    restoringPlace(layout, false);
  }

  function finish() {
    stop();
    onplaced();
  }

  for (const input of LEARNER_INPUT)
    window.addEventListener(input, finish, { passive: true, signal: watching.signal });
  return stop;
}

function stillGrowing(layout: HTMLElement): boolean {
  return document.fonts.status === 'loading' || layout.querySelector('[aria-busy=true]') !== null;
}

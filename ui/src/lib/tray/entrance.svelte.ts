const EXIT_MS = 400;

/** The panel rests transparent ("in") while hidden, so that it never flashes up when shown. */
export class Entrance {
  phase = $state<'in' | 'shown' | 'out'>('in');
  #frame = 0;
  #timer?: ReturnType<typeof setTimeout>;

  enter(): void {
    this.cancel();
    this.phase = 'in';
    // Two frames, so that the starting place is drawn before the transition leaves it.
    this.#frame = requestAnimationFrame(() => {
      this.#frame = requestAnimationFrame(() => (this.phase = 'shown'));
    });
  }

  leave(): void {
    this.cancel();
    this.phase = 'out';
    this.#timer = setTimeout(() => (this.phase = 'in'), EXIT_MS);
  }

  cancel(): void {
    cancelAnimationFrame(this.#frame);
    clearTimeout(this.#timer);
  }
}

/** A deep copy, also of a reactive proxy, which `structuredClone` refuses. */
export const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value));

export const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A state that hands a copy of itself to every subscriber. It is a Svelte store: `$store` works. */
export class Published<State> {
  readonly #listeners = new Set<(state: State) => void>();

  constructor(protected state: State) {}

  snapshot(): State {
    return copy(this.state);
  }

  subscribe(listener: (state: State) => void): () => void {
    this.#listeners.add(listener);
    listener(this.snapshot());
    return () => this.#listeners.delete(listener);
  }

  protected publish(changes: Partial<State>): void {
    this.state = { ...this.state, ...changes };
    for (const listener of this.#listeners) listener(this.snapshot());
  }
}

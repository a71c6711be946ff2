import { errorText } from '$lib/api';

/** A value read from the back end. A late reply never wins; a failure keeps the last value. */
export class Reading<T> {
  /** Undefined until a read has succeeded. */
  value = $state.raw<T>();
  loading = $state(false);
  error = $state('');
  #newest = 0;

  async load(read: () => Promise<T>): Promise<void> {
    const request = ++this.#newest;
    this.loading = true;
    this.error = '';
    try {
      const value = await read();
      if (request === this.#newest) this.set(value);
    } catch (failure) {
      if (request !== this.#newest) return;
      this.error = errorText(failure);
      this.loading = false;
    }
  }

  /** Takes the reply of a write, which is newer than any read still under way. */
  set(value: T): void {
    this.#newest++;
    this.value = value;
    this.loading = false;
    this.error = '';
  }
}

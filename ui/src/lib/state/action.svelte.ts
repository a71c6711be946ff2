import { errorText } from '$lib/api';

/** The busy flag and error line of a form: one action at a time, and a second press is ignored. */
export class Action {
  busy = $state(false);
  error = $state('');

  /** Resolves true when the work ran to its end. */
  async run(work: () => Promise<unknown>): Promise<boolean> {
    if (this.busy) return false;
    this.busy = true;
    this.error = '';
    try {
      await work();
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    } finally {
      this.busy = false;
    }
  }
}

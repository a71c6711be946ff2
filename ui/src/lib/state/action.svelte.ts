import { errorText } from '$lib/api';
import { rememberFocus } from './focus';

/** The busy flag and error line of a form: one action at a time, and a second press is ignored. */
export class Action {
  busy = $state(false);
  error = $state('');
  /** In a form of several actions, the name that the running one was given. */
  doing = $state('');

  /** Resolves true when the work ran to its end. */
  async run(work: () => Promise<unknown>, name = ''): Promise<boolean> {
    if (this.busy) return false;
    const restoreFocus = rememberFocus();
    this.busy = true;
    this.doing = name;
    this.error = '';
    try {
      await work();
      return true;
    } catch (failure) {
      this.error = errorText(failure);
      return false;
    } finally {
      this.busy = false;
      this.doing = '';
      void restoreFocus();
    }
  }
}

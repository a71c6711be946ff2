import { Action } from '$lib/state';
import { store } from '$lib/store';

/** The schedule's one busy flag, error and message: its commands run one at a time. */
export class ScheduleWork extends Action {
  message = $state('');

  override run(work: () => Promise<unknown>): Promise<boolean> {
    return super.run(() => {
      this.message = '';
      return work();
    });
  }

  /** Sends a change and, once the state is read again, says what it did. */
  write<Reply>(send: () => Promise<Reply>, report: (reply: Reply) => string): Promise<boolean> {
    return this.run(async () => {
      const reply = await send();
      await store.refresh();
      this.message = report(reply);
    });
  }

  clear(): void {
    this.error = this.message = '';
  }
}

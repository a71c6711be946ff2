import { call, errorText, onMac } from '$lib/api';

export interface Line {
  /** A typed command, a line of the back end's reply, or a word from the window itself. */
  kind: 'in' | 'out' | 'note';
  text: string;
}

const KEPT_COMMANDS = 50;
/** Long enough to read that the desk is free. */
const CLOSE_AFTER_RELEASE_MS = 1800;
const NOT_BROWSING = -1;

/** The recovery console's lines and history. The steps and their rules are the back end's. */
export class Terminal {
  lines = $state<Line[]>([]);
  typed = $state('');
  busy = $state(false);
  /** Newest first. */
  #history: string[] = [];
  #position = NOT_BROWSING;

  /** The window is hidden, not closed, between openings; each opening starts empty. */
  async reopen(): Promise<void> {
    this.lines = [];
    this.typed = '';
    this.#history = [];
    this.#position = NOT_BROWSING;
    await this.greet();
  }

  async greet(): Promise<void> {
    const combination = await call('recovery_status').then(
      (status) => status.combination.label,
      () => (onMac() ? 'Control + Option + Shift + U' : 'Ctrl + Alt + Shift + U'),
    );
    this.#print('note', `VELLACORD RECOVERY CONSOLE · opened with ${combination}`);
    await this.#send('help');
  }

  async submit(): Promise<void> {
    const line = this.typed.trim();
    if (line === '' || this.busy) return;
    this.typed = '';
    this.#history = [line, ...this.#history].slice(0, KEPT_COMMANDS);
    this.#position = NOT_BROWSING;
    this.#print('in', line);
    this.busy = true;
    await this.#send(line);
    this.busy = false;
  }

  showOlder(): void {
    if (this.#history.length > 0)
      this.#show(Math.min(this.#position + 1, this.#history.length - 1));
  }

  showNewer(): void {
    if (this.#position !== NOT_BROWSING) this.#show(this.#position - 1);
  }

  close(): void {
    call('close_recovery_console').catch((failure) => this.#print('note', errorText(failure)));
  }

  #show(position: number): void {
    this.#position = position;
    this.typed = this.#history[position] ?? '';
  }

  async #send(line: string): Promise<void> {
    try {
      const reply = await call('recovery_command', { line });
      for (const text of reply.lines) this.#print('out', text);
      if (reply.released) setTimeout(() => this.close(), CLOSE_AFTER_RELEASE_MS);
      else if (reply.close) this.close();
    } catch (failure) {
      this.#print('note', errorText(failure));
    }
  }

  #print(kind: Line['kind'], text: string): void {
    this.lines.push({ kind, text });
  }
}

export interface Line {
  kind: 'input' | 'output' | 'done';
  text: string;
}

const CODE = 'L1KP0M';

function script(phrase: string): [input: string, ...output: string[]][] {
  return [
    [
      'unlock',
      'desk: LOCKED',
      'focused session: linux-bash · concept 3',
      '',
      'Releasing pauses the session with its work intact and breaks your streak.',
      `Challenge code: ${CODE}`,
      `To continue, type:  confirm ${CODE}`,
    ],
    [`confirm ${CODE}`, 'Confirmed.', 'Now type:  phrase <your escape phrase>'],
    [`phrase ${phrase.trim() || 'your escape phrase'}`, 'Phrase accepted.', 'Type:  release'],
    [
      'release',
      'Released. The lock is down.',
      'The session is paused with its work intact; resume it from the desk when you are ready.',
    ],
  ];
}

/** A recovery console that types itself. */
export class Walkthrough {
  lines = $state<Line[]>([]);
  /** The input line so far, while one is being typed. */
  typing = $state<string | null>(null);
  /** The rung being played: those before it are done. */
  rung = $state(-1);
  phase = $state<'idle' | 'playing' | 'played'>('idle');

  #timer?: ReturnType<typeof setTimeout>;

  /** Without `animated`, the whole transcript is there at once. */
  play(phrase: string, animated: boolean): void {
    this.stop();
    const frames = this.#frames(phrase);
    const advance = () => {
      let frame = frames.next();
      while (!animated && !frame.done) frame = frames.next();
      if (!frame.done) this.#timer = setTimeout(advance, frame.value);
    };
    advance();
  }

  stop(): void {
    clearTimeout(this.#timer);
  }

  /** Changes what is shown, and yields the milliseconds to wait before the next change. */
  *#frames(phrase: string): Generator<number, void> {
    this.lines = [];
    this.phase = 'playing';
    const rungs = script(phrase);
    for (const [rung, [input, ...output]] of rungs.entries()) {
      this.rung = rung;
      yield* this.#type(input);
      for (const text of output) {
        yield 70;
        this.lines.push({ kind: 'output', text });
      }
      yield 650;
    }
    this.rung = rungs.length;
    this.phase = 'played';
    this.lines.push({ kind: 'done', text: '✓ desk released · the console closes on its own' });
  }

  *#type(text: string): Generator<number, void> {
    this.typing = '';
    yield 500;
    for (const character of text) {
      this.typing += character;
      yield text.length > 40 ? 12 : 38;
    }
    yield 220;
    this.typing = null;
    this.lines.push({ kind: 'input', text });
  }
}

import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { resolve } from 'node:path';
import { createInterface } from 'node:readline';

export type Request =
  | { command: string; args?: object }
  | { command: string; body: string; headers: Record<string, string> };

export type Answer = { ok: unknown } | { error: string };

export interface BackEndListener {
  event(name: string, payload: unknown): void;
  log(text: string): void;
}

export const PROGRAM = resolve(
  process.env.VELLACORD_HEADLESS ??
    resolve(import.meta.dirname, '../../../build/release/vellacord-headless'),
);
const QUIT_LIMIT_MS = 10_000;
const STOPPED = { error: 'The desk has stopped.' };

/** One run of the headless desk, which speaks one JSON value a line. */
export class BackEnd {
  readonly #process: ChildProcessWithoutNullStreams;
  readonly #ready = Promise.withResolvers<void>();
  readonly #ended = Promise.withResolvers<void>();
  readonly #waiting = new Map<number, (answer: Answer) => void>();
  #lastId = 0;
  #running = true;

  static async start(flags: string[], env: Record<string, string>, listener: BackEndListener) {
    const backEnd = new BackEnd(flags, env, listener);
    await backEnd.#ready.promise;
    return backEnd;
  }

  private constructor(
    flags: string[],
    env: Record<string, string>,
    private readonly listener: BackEndListener,
  ) {
    this.#process = spawn(PROGRAM, flags, { env, cwd: env.HOME });
    this.#process.on('error', (error) => this.#end(error.message));
    this.#process.on('close', (code, signal) => this.#end(`it ended with ${signal ?? code}`));
    this.#process.stdin.on('error', (error) => listener.log(`${error.message}\n`));
    this.#process.stderr.setEncoding('utf8').on('data', listener.log);
    createInterface(this.#process.stdout).on('line', (line) => this.#receive(line));
  }

  send(request: Request): Promise<Answer> {
    if (!this.#running) return Promise.resolve(STOPPED);
    const id = ++this.#lastId;
    this.#process.stdin.write(`${JSON.stringify({ id, ...request })}\n`);
    return new Promise((answer) => this.#waiting.set(id, answer));
  }

  /** Ends the input, on which the desk quits. A desk that crashed or hangs fails the test. */
  async quit(): Promise<void> {
    this.#process.stdin.end();
    const limit = setTimeout(() => this.#process.kill('SIGKILL'), QUIT_LIMIT_MS);
    await this.#ended.promise;
    clearTimeout(limit);
    const { exitCode, signalCode } = this.#process;
    if (exitCode !== 0) throw new Error(`The desk ended with ${signalCode ?? exitCode}.`);
  }

  async kill(): Promise<void> {
    this.#process.kill('SIGKILL');
    await this.#ended.promise;
  }

  #receive(line: string): void {
    const message = JSON.parse(line);
    if (message.ready) return this.#ready.resolve();
    if (message.event) return this.listener.event(message.event, message.payload ?? null);
    this.#waiting.get(message.id)?.(
      'error' in message ? { error: message.error } : { ok: message.ok },
    );
    this.#waiting.delete(message.id);
  }

  #end(reason: string): void {
    this.#running = false;
    this.#ready.reject(new Error(`${PROGRAM} did not start: ${reason}`));
    for (const answer of this.#waiting.values()) answer(STOPPED);
    this.#ended.resolve();
  }
}

import { spawn, spawnSync, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { once } from 'node:events';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { PROGRAM } from './back-end';
import type { Sandbox } from './sandbox';

/** Long enough for either daemon on a loaded machine; each starts in well under a second. */
const STARTS_WITHIN_MS = 20_000;

const busRules = (folder: string) => `<busconfig>
  <type>session</type>
  <listen>unix:dir=${folder}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>`;

/**
 * A daemon that was started, with what it said on standard error, so that one that does not start
 * says why.
 */
class Daemon {
  readonly name: string;
  readonly child: ChildProcessWithoutNullStreams;
  #said = '';
  #failed: Error | null = null;

  constructor(name: string, args: string[], env: Record<string, string>) {
    this.name = name;
    this.child = spawn(name, args, { env });
    this.child.stderr.on('data', (text) => (this.#said += String(text)));
    this.child.on('error', (failure) => (this.#failed = failure));
    // One that ends before it reads its input says so by ending.
    this.child.stdin.on('error', () => {});
  }

  get ended(): boolean {
    return this.#failed !== null || this.child.exitCode !== null || this.child.signalCode !== null;
  }

  notStarted(why: string): Error {
    const said = this.#failed?.message ?? this.#said.trim();
    return new Error(`${this.name} did not start: ${why}${said ? `. It said: ${said}` : ''}`);
  }

  /** Its first line on standard output. */
  async firstOutput(): Promise<string> {
    let output = '';
    this.child.stdout.on('data', (text) => (output += String(text)));
    const deadline = Date.now() + STARTS_WITHIN_MS;
    while (!output.includes('\n')) {
      if (this.ended) throw this.notStarted('it ended before it was ready');
      if (Date.now() > deadline) throw this.notStarted(`no word in ${STARTS_WITHIN_MS} ms`);
      await sleep(20);
    }
    return output.slice(0, output.indexOf('\n'));
  }

  /** Ends it, and settles once it has gone. */
  async stop(): Promise<void> {
    if (this.ended) return;
    const gone = once(this.child, 'exit');
    this.child.kill();
    await gone;
  }
}

/**
 * A keyring as a desktop's is at its first log-in: it asks for the password of a new one in a
 * window of its own at the first write, and the learner answers after `answersAfterSeconds`.
 */
export interface Asking {
  answersAfterSeconds: number;
}

const ASKING_KEYRING = resolve(dirname(PROGRAM), 'asking-keyring');

/**
 * Gives the sandbox a session bus with a real, empty keyring, or one that asks, and returns what
 * ends both. Their sockets lie in a short folder of their own: one under a long temporary folder
 * would pass the length that the system allows a socket's path.
 */
export async function startKeyring(
  sandbox: Sandbox,
  asking?: Asking,
): Promise<() => Promise<void>> {
  const sockets = mkdtempSync('/tmp/vk-');
  const rules = join(sandbox.home, 'bus.conf');
  writeFileSync(rules, busRules(sockets));
  const env: Record<string, string> = {
    ...sandbox.env,
    XDG_RUNTIME_DIR: sockets,
    PATH: process.env.PATH ?? '',
  };
  const started: Daemon[] = [];
  // A daemon that is still going could make its folder again.
  const stop = async () => {
    for (const daemon of started.reverse()) await daemon.stop();
    rmSync(sockets, { recursive: true, force: true });
  };

  try {
    const bus = new Daemon(
      'dbus-daemon',
      ['--nofork', '--print-address', '--config-file', rules],
      env,
    );
    started.push(bus);
    sandbox.env.DBUS_SESSION_BUS_ADDRESS = (await bus.firstOutput()).trim();
    env.DBUS_SESSION_BUS_ADDRESS = sandbox.env.DBUS_SESSION_BUS_ADDRESS;

    const keyring = asking
      ? new Daemon(ASKING_KEYRING, [String(asking.answersAfterSeconds)], env)
      : new Daemon(
          'gnome-keyring-daemon',
          ['--foreground', '--unlock', '--components=secrets'],
          env,
        );
    started.push(keyring);
    keyring.child.stdin.end('password');
    await answers(keyring, env);
  } catch (failure) {
    await stop();
    throw failure;
  }
  return stop;
}

/** Waits until the keyring answers on the bus. */
async function answers(keyring: Daemon, env: Record<string, string>): Promise<void> {
  const ping = [
    '--print-reply',
    '--dest=org.freedesktop.secrets',
    '/',
    'org.freedesktop.DBus.Peer.Ping',
  ];
  const deadline = Date.now() + STARTS_WITHIN_MS;
  while (spawnSync('dbus-send', ping, { env }).status !== 0) {
    if (keyring.ended) throw keyring.notStarted('it ended before it answered on the bus');
    if (Date.now() > deadline) throw keyring.notStarted(`no answer in ${STARTS_WITHIN_MS} ms`);
    await sleep(50);
  }
}

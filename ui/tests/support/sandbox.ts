import { globSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DatabaseSync } from 'node:sqlite';

/** Nothing listens on the discard port, so whatever is sent there fails at once. */
const NOWHERE = 'http://127.0.0.1:9';

/** A private home and environment, in which the desk finds no agent, key or token of this machine. */
export class Sandbox {
  readonly #root = mkdtempSync(join(tmpdir(), 'vellacord-ui-'));
  readonly home = this.#folder('home');
  readonly #bin = this.#folder('bin');

  readonly env: Record<string, string> = {
    HOME: this.home,
    PATH: this.#bin,
    TMPDIR: this.#folder('tmp'),
    XDG_CACHE_HOME: this.#folder('home/.cache'),
    XDG_CONFIG_HOME: this.#folder('home/.config'),
    XDG_DATA_HOME: this.#folder('home/.local/share'),
    XDG_STATE_HOME: this.#folder('home/.local/state'),
    XDG_RUNTIME_DIR: this.#folder('run'),
    TZ: 'UTC',
    VELLACORD_CLAUDE_BIN: join(this.#bin, 'claude'),
    VELLACORD_CODEX_BIN: join(this.#bin, 'codex'),
    VELLACORD_NO_UPDATE_CHECK: '1',
    VELLACORD_SYSTEM_PATH: this.#bin,
    OLLAMA_URL: NOWHERE,
    http_proxy: NOWHERE,
    https_proxy: NOWHERE,
    no_proxy: '127.0.0.1,localhost',
  };

  /** Puts a script, such as a scripted tutor, on the desk's PATH and returns its full path. */
  installProgram(name: string, script: string): string {
    const path = join(this.#bin, name);
    writeFileSync(path, script, { mode: 0o755 });
    return path;
  }

  /** The database of a desk that has started, for rows that only earlier builds wrote. */
  openDatabase(): DatabaseSync {
    const [file] = globSync(join(this.env.XDG_DATA_HOME!, '*', 'vellacord.db'));
    return new DatabaseSync(file!, { timeout: 10_000 });
  }

  remove(): void {
    rmSync(this.#root, { recursive: true, force: true });
  }

  #folder(name: string): string {
    const path = join(this.#root, name);
    mkdirSync(path, { recursive: true, mode: 0o700 });
    return path;
  }
}

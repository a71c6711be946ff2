import { createHash } from 'node:crypto';
import { globSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { DatabaseSync } from 'node:sqlite';

/** Nothing listens on the discard port, so whatever is sent there fails at once. */
const NOWHERE = 'http://127.0.0.1:9';

/** What the desk's report of its video tools says that their stand-ins must match. */
export interface VideoToolsReport {
  components: { id: string; required: string }[];
  node_version: string;
  hyperframes_version: string;
}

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
    return new DatabaseSync(this.#databaseFile(), { timeout: 10_000 });
  }

  /**
   * Puts stand-ins for the video tools where a started desk finds them, for takes that never get
   * as far as running them: a Node of the release its report names, HyperFrames marked as
   * installed from the desk's pinned list, a headless shell marked as its own, and FFmpeg and
   * ffprobe on its path.
   */
  placeVideoTools(report: VideoToolsReport): void {
    const tools = join(dirname(this.#databaseFile()), 'video-tools');
    const write = (path: string, text: string, mode = 0o600) => {
      mkdirSync(dirname(path), { recursive: true, mode: 0o700 });
      writeFileSync(path, text, { mode });
    };
    write(join(tools, 'node/bin/node'), `#!/bin/sh\necho v${report.node_version}\n`, 0o755);
    write(join(tools, 'node/lib/node_modules/npm/bin/npm-cli.js'), '');
    const hyperframes = join(tools, 'node_modules/hyperframes');
    const version = report.hyperframes_version;
    write(join(hyperframes, 'package.json'), JSON.stringify({ name: 'hyperframes', version }));
    write(join(hyperframes, 'bin/hyperframes.mjs'), '');
    const lock = readFileSync(
      resolve(import.meta.dirname, '../../../resources/video-tools/package-lock.json'),
    );
    const lock_sha256 = createHash('sha256').update(lock).digest('hex');
    write(join(tools, 'state/hyperframes.json'), JSON.stringify({ version, lock_sha256 }));
    const build = report.components.find((each) => each.id === 'chrome')?.required;
    const path = this.installProgram('chrome-headless-shell', '#!/bin/sh\nexit 1\n');
    write(join(tools, 'state/chrome.json'), JSON.stringify({ build, path }));
    for (const name of ['ffmpeg', 'ffprobe']) this.installProgram(name, '#!/bin/sh\nexit 1\n');
  }

  remove(): void {
    rmSync(this.#root, { recursive: true, force: true });
  }

  #databaseFile(): string {
    const [file] = globSync(join(this.env.XDG_DATA_HOME!, '*', 'vellacord.db'));
    return file!;
  }

  #folder(name: string): string {
    const path = join(this.#root, name);
    mkdirSync(path, { recursive: true, mode: 0o700 });
    return path;
  }
}

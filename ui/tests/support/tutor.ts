import { mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { PROGRAM } from './back-end';
import type { Desk } from './desk';

const USUAL_ANSWERS = join(import.meta.dirname, '../../../tests/support/tutor/answers');

/**
 * Makes the scripted tutor the desk's default runner. A `kind` of request is one of those in the
 * back end's tests/support/tutor/requests.json, such as "lesson" or "chat".
 */
export class Tutor {
  readonly #script: string;

  constructor({ sandbox }: Desk) {
    this.#script = join(sandbox.home, 'scripted-tutor');
    mkdirSync(this.#script, { recursive: true });
    const program = join(dirname(PROGRAM), 'scripted-tutor');
    sandbox.installProgram('claude', `#!/bin/sh\nexec '${program}' "$@"\n`);
  }

  /** What the tutor answers when it is not scripted, such as "lesson.md". */
  static usual(file: string): string {
    return readFileSync(join(USUAL_ANSWERS, file), 'utf8');
  }

  answer(kind: string, text: string): void {
    writeFileSync(join(this.#script, kind), text);
  }

  fail(kind: string, error: string): void {
    this.answer(`${kind}.fail`, error);
  }

  /** Keeps the answer back until `release`. */
  hold(kind: string): void {
    this.answer(`${kind}.hold`, '');
  }

  /** Ends a hold or a failure. */
  release(kind: string): void {
    for (const mark of ['fail', 'hold']) {
      rmSync(join(this.#script, `${kind}.${mark}`), { force: true });
    }
  }
}

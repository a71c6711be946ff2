import type { AppStateView } from '$lib/api/generated';
import { localPreferences } from '$lib/state';
import { ownerKey, ownerOf, type LessonOwner } from './owner';
import type { OpenLesson } from './work.svelte';

/**
 * What the device keeps of a lesson until the desk has it: an exercise's draft, its three answers,
 * a question for the tutor.
 */
export type CopyKind = 'exercise' | 'answers' | 'question';

const PREFIX = 'vellacord:unsaved-';
const KINDS: readonly CopyKind[] = ['exercise', 'answers', 'question'];

/** A copy, and the count of the desk's restores that it was typed over. */
interface Kept {
  text: string;
  restores: number;
}

/** The desk as the page last read it, which a copy kept now is typed over. */
let desk: { restores: number; unfinished: Set<string>; onScreen: Set<string> } | null = null;

/** A copy of an earlier build is the text alone, typed before any restore that was counted. */
function parsed(stored: string): Kept {
  try {
    const kept: unknown = JSON.parse(stored);
    if (
      typeof kept === 'object' &&
      kept !== null &&
      'text' in kept &&
      typeof kept.text === 'string' &&
      'restores' in kept &&
      typeof kept.restores === 'number'
    )
      return { text: kept.text, restores: kept.restores };
  } catch {
    // The text alone.
  }
  return { text: stored, restores: 0 };
}

/**
 * Whether a copy belongs to the desk as it is: one typed before a restore was typed over data that
 * the restore replaced, and one of a lesson that the desk no longer holds unfinished is of a lesson
 * completed or gone. The lesson on screen keeps its own.
 */
function belongs(key: string, { restores }: Kept): boolean {
  if (!desk) return true;
  if (restores !== desk.restores) return false;
  const owner = key.slice(key.indexOf(':', PREFIX.length) + 1);
  return !owner.startsWith('study:') || desk.unfinished.has(owner) || desk.onScreen.has(owner);
}

/** One lesson's copy of one kind, kept on the device until the desk has what it holds. */
export class TypedCopy {
  readonly #key: string;

  constructor(kind: CopyKind, owner: LessonOwner) {
    this.#key = `${PREFIX}${kind}:${ownerKey(owner)}`;
  }

  /** What was typed and not yet stored, over the data the desk holds now. */
  read(): string | null {
    const stored = localPreferences.get(this.#key);
    if (stored === null) return null;
    const kept = parsed(stored);
    if (belongs(this.#key, kept)) return kept.text;
    localPreferences.remove(this.#key);
    return null;
  }

  keep(text: string): void {
    const kept: Kept = { text, restores: desk?.restores ?? 0 };
    localPreferences.set(this.#key, JSON.stringify(kept));
  }

  drop(): void {
    localPreferences.remove(this.#key);
  }
}

/** Lets go of every copy of the lesson: for one that can no longer change. */
export function dropCopies(owner: LessonOwner): void {
  for (const kind of KINDS) new TypedCopy(kind, owner).drop();
}

/**
 * For each state of the desk that the page reads, with the lessons on screen: notes what a copy is
 * typed over from now on, and lets go of the copies that no longer belong to the desk.
 */
export function followDesk(
  state: AppStateView,
  onScreen: readonly Pick<OpenLesson, 'session_id' | 'runtime'>[],
): void {
  const keys = (lessons: readonly Pick<OpenLesson, 'session_id' | 'runtime'>[]) =>
    new Set(lessons.map((lesson) => ownerKey(ownerOf(lesson))));
  desk = {
    restores: state.restores,
    unfinished: keys(state.active_classroom_sessions),
    onScreen: keys(onScreen),
  };
  for (const key of keptKeys()) {
    const stored = localPreferences.get(key);
    if (stored !== null && !belongs(key, parsed(stored))) localPreferences.remove(key);
  }
}

function keptKeys(): string[] {
  try {
    return Object.keys(localStorage).filter((key) =>
      KINDS.some((kind) => key.startsWith(`${PREFIX}${kind}:`)),
    );
  } catch {
    return [];
  }
}

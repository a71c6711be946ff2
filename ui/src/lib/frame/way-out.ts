/**
 * A failure that no retry mends, since the tutor's program is not there: the way out is to set
 * up another tutor, and to give it to the class, which keeps the tutor it was given.
 */
export function needsTutor(error: string): boolean {
  return /agent binary not found|custom executable not found/.test(error);
}

export const TUTOR_WAY_OUT =
  "Set up a working tutor in Settings, under Tutor, and test it there; then choose it in the class's Settings tab, since a class keeps its own tutor.";

export const SHORTEST_PHRASE = 40;

export const DEFAULT_PHRASE =
  'A gljajh ierm tvwh xx gdkjaea cfsseaw iuy I gladly own the missed days';

/** In characters, as the back end counts: an emoji is one, not two. */
export function phraseLength(phrase: string): number {
  return [...phrase.trim()].length;
}

/** What keeps an escape phrase from being taken; empty when nothing does. */
export function phraseProblem(phrase: string, repeat: string): string {
  const length = phraseLength(phrase);
  if (length < SHORTEST_PHRASE) {
    return `escape phrase must be at least ${SHORTEST_PHRASE} characters · ${length}/${SHORTEST_PHRASE}`;
  }
  return phrase.trim() === repeat.trim() ? '' : 'phrases do not match';
}

/** The line under the two fields: nothing is wrong with a repeat that has not been typed yet. */
export function phraseVerdict(phrase: string, repeat: string): { text: string; waiting: boolean } {
  const problem = phraseProblem(phrase, repeat);
  if (problem && repeat.trim() === '' && phraseLength(phrase) >= SHORTEST_PHRASE) {
    return { text: 'type the phrase again to confirm it', waiting: true };
  }
  return { text: problem || '✓ phrase confirmed', waiting: false };
}

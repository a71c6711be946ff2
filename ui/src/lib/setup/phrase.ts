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

/** The first `maxChars` characters, and "…" when there were more. */
export function shorten(text: string, maxChars: number): string {
  const characters = [...text];
  return characters.length > maxChars ? `${characters.slice(0, maxChars).join('')}…` : text;
}

export function wordCount(text: string): number {
  return text.match(/\S+/g)?.length ?? 0;
}

/** "A" for the first choice, "B" for the second. */
export function choiceLetter(index: number): string {
  return String.fromCharCode('A'.charCodeAt(0) + index);
}

/** Which of `count` choices a letter key names, as `choiceLetter` letters them; null for others. */
export function choiceOfKey(
  { key, altKey, ctrlKey, metaKey }: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey'>,
  count: number,
): number | null {
  if (altKey || ctrlKey || metaKey || key.length !== 1) return null;
  const index = key.toUpperCase().charCodeAt(0) - 'A'.charCodeAt(0);
  return index >= 0 && index < count ? index : null;
}

/** "an Italian", "a German": the article by the word's first letter. */
export function withArticle(word: string): string {
  return `${/^[aeiou]/i.test(word) ? 'an' : 'a'} ${word}`;
}

/** The white space at either end, as the desk finds it: Unicode's, with U+0085 and without U+FEFF. */
const ENDING_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;

/** The text without the white space at either end, as the desk trims what it stores. */
export function trimAsDesk(text: string): string {
  return text.replace(ENDING_SPACE, '');
}

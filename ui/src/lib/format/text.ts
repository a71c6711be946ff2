/** The first `maxChars` characters, and "…" when there were more. */
export function shorten(text: string, maxChars: number): string {
  const characters = [...text];
  return characters.length > maxChars ? `${characters.slice(0, maxChars).join('')}…` : text;
}

/** Refuses what only the desk can do. The sentence is the error's message, so it reads as said. */
export function refuse(sentence: string): never {
  throw new Error(sentence);
}

export const PROVIDERS_REFUSAL =
  'This operation requires the desktop app. The browser preview does not contact providers or install models.';

/** Lets busy states show, as the desk's real work would. */
export function pause(milliseconds: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, milliseconds));
}

/** The text to show for a failure: a rejection as it came, an error by its message alone. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

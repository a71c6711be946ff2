import { askConfirm } from '$lib/dialog';

/** Asks before a stored key of `name` (a provider) is cleared; true to clear it. */
export function confirmClearKey(name: string): Promise<boolean> {
  return askConfirm(
    `Clear the saved ${name} key?`,
    'The key is deleted. Add it again to use this provider from the desk.',
    { confirm: 'Clear key', cancel: 'Keep key', danger: true },
  );
}

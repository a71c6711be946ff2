type Keys = Pick<KeyboardEvent, 'key' | 'metaKey' | 'ctrlKey' | 'altKey'>;

const QUIT_CLOSE_HIDE_MINIMISE = ['q', 'w', 'h', 'm'];

/** On macOS, Control and Option with these letters edit text, so only Command counts there. */
export function leavesWindow({ key, metaKey, ctrlKey, altKey }: Keys, mac: boolean): boolean {
  if (key === 'F4') return !mac && altKey;
  const modified = metaKey || (!mac && (ctrlKey || altKey));
  return modified && QUIT_CLOSE_HIDE_MINIMISE.includes(key.toLowerCase());
}

import { tick } from 'svelte';

/**
 * A control that is disabled while it works loses the keyboard. The returned function gives it
 * back, unless something else has taken it meanwhile.
 */
export function rememberFocus(): () => Promise<void> {
  const control = globalThis.document?.activeElement as HTMLElement | null | undefined;
  return async () => {
    await tick();
    if (control && document.activeElement === document.body) control.focus({ preventScroll: true });
  };
}

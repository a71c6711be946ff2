import { tabStops } from '$lib/state';

/** The open dialogs, the topmost last. Only that one takes keys. */
const dialogs: HTMLElement[] = [];

/**
 * An attachment that keeps the keyboard inside a dialog, and gives the focus back when it goes.
 * The focus starts on the control marked `data-autofocus`, else on the dialog (`tabindex="-1"`).
 */
export function trapFocus(onescape: () => void) {
  return (dialog: HTMLElement) => {
    const opener = document.activeElement;

    function onkeydown(event: KeyboardEvent) {
      if (dialogs.at(-1) !== dialog || event.isComposing) return;
      if (event.key === 'Tab') cycle(dialog, event);
      if (event.key !== 'Escape') return;
      // What lies under the dialog must not close on the same key.
      event.stopImmediatePropagation();
      event.preventDefault();
      onescape();
    }

    dialogs.push(dialog);
    document.addEventListener('keydown', onkeydown);
    (dialog.querySelector<HTMLElement>('[data-autofocus]') ?? dialog).focus();
    return () => {
      dialogs.splice(dialogs.indexOf(dialog), 1);
      document.removeEventListener('keydown', onkeydown);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  };
}

function cycle(dialog: HTMLElement, event: KeyboardEvent): void {
  const controls = tabStops(dialog);
  const [entry, exit] = event.shiftKey
    ? [controls.at(-1), controls[0]]
    : [controls[0], controls.at(-1)];
  const focused = document.activeElement;
  if (entry && focused !== exit && focused !== dialog && dialog.contains(focused)) return;
  event.preventDefault();
  (entry ?? dialog).focus();
}

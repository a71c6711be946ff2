import type { Attachment } from 'svelte/attachments';

/** How many holds each control is under: it takes presses again once the last lets go. */
const holdsOn = new WeakMap<HTMLElement, number>();

function refuse(event: Event): void {
  event.preventDefault();
  event.stopImmediatePropagation();
}

/**
 * Holds a control while work runs, without taking the keyboard from it as `disabled` would: it
 * says it is unavailable and takes no press, neither a click nor Enter or Space, nor a form's
 * submission through it, until the returned function lets it go.
 */
export function hold(control: HTMLElement): () => void {
  const holds = (holdsOn.get(control) ?? 0) + 1;
  holdsOn.set(control, holds);
  if (holds === 1) {
    control.setAttribute('aria-disabled', 'true');
    control.addEventListener('click', refuse, true);
  }
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (holdsOn.get(control) ?? 1) - 1;
    holdsOn.set(control, left);
    if (left > 0) return;
    control.removeAttribute('aria-disabled');
    control.removeEventListener('click', refuse, true);
  };
}

/**
 * `{@attach holdWhile(busy)}` on a control that waits where it stands while work is under way, in
 * place of `disabled={busy}`: the keyboard stays on it, and the next Tab goes on from there.
 */
export function holdWhile(busy: boolean): Attachment<HTMLElement> {
  return (control) => (busy ? hold(control) : undefined);
}

/** The two answers of a confirm: the one that acts, and the one that changes nothing. */
export type Choice = 'confirm' | 'cancel';

/**
 * Where the focus of a confirm starts, so that an Enter pressed at once loses nothing: a question
 * that loses or deletes something starts on the choice that keeps it, unless it says otherwise.
 */
export function startingChoice(danger: boolean, focus?: Choice): Choice {
  return focus ?? (danger ? 'cancel' : 'confirm');
}

/** Puts the focus on the button of `choice` when a confirm of that kind starts there. */
export function startsOn(choice: Choice, danger = true) {
  return (button: HTMLElement) => {
    if (startingChoice(danger) === choice) button.focus();
  };
}

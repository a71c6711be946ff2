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

/**
 * What an Enter answers in a question: a focused button answers as itself and a focused text
 * field with what was typed; anywhere else, such as after a click on the question's words, it is
 * the choice the question starts on, so that Enter never turns into the choice that loses.
 */
export function enterAnswers(focused: EventTarget | null, starting: Choice): Choice | 'own' {
  if (focused instanceof HTMLButtonElement) return 'own';
  if (focused instanceof HTMLInputElement && focused.type !== 'checkbox') return 'own';
  return starting;
}

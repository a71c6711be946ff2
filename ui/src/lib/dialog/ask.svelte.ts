import type { Choice } from './starting-choice';

export interface AskField {
  label: string;
  placeholder?: string;
  value?: string;
  required?: boolean;
}

export interface AskRequest {
  title: string;
  message?: string;
  field?: AskField;
  confirm?: string;
  cancel?: string;
  danger?: boolean;
  /**
   * Where the focus starts, when no field takes it: the confirm, or the cancel that changes
   * nothing, which a danger question starts on unless it says otherwise.
   */
  focus?: Choice;
}

export interface AskAnswer {
  ok: boolean;
  /** The field's text, trimmed. */
  value: string;
}

type AskOptions = Omit<AskRequest, 'title' | 'field'>;

/** The question that the window is asking. There is one at a time: a new one declines the old. */
class AskDialog {
  current = $state.raw<AskRequest | null>(null);
  #settle?: (answer: AskAnswer) => void;

  ask(request: AskRequest): Promise<AskAnswer> {
    this.answer(false);
    this.current = request;
    return new Promise((settle) => (this.#settle = settle));
  }

  answer(ok: boolean, value = ''): void {
    this.#settle?.({ ok, value: value.trim() });
    this.#settle = undefined;
    this.current = null;
  }
}

export const askDialog = new AskDialog();

export async function askConfirm(title: string, message?: string, options?: AskOptions) {
  return (await askDialog.ask({ title, message, ...options })).ok;
}

/** Null when the learner cancels. */
export async function askText(title: string, field: AskField, options?: AskOptions) {
  const { ok, value } = await askDialog.ask({ title, field, confirm: 'Save', ...options });
  return ok ? value : null;
}

import type { LanguageLessonView } from '$lib/api/generated';

type Passage = Pick<LanguageLessonView, 'listen_text' | 'speech_locale' | 'level'>;

interface Listener {
  started(): void;
  failed(message: string): void;
}

const BEGINNER_RATES: Record<string, number> = { A1: 0.82, A2: 0.9 };
const USUAL_RATE = 0.96;

/** Reads a lesson's model exchange aloud in the system's voice. */
export class Voice {
  speaking = $state(false);
  /** Engines report a cancelled utterance late, as ended or as failed. Only this one is heeded. */
  #current: SpeechSynthesisUtterance | null = null;

  constructor(
    private readonly passage: Passage,
    private readonly listener: Listener,
  ) {}

  play(): void {
    if (!globalThis.speechSynthesis) {
      this.listener.failed('Speech synthesis is not available in this webview.');
      return;
    }
    this.stop();
    const utterance = new SpeechSynthesisUtterance(this.passage.listen_text);
    utterance.lang = this.passage.speech_locale;
    utterance.rate = BEGINNER_RATES[this.passage.level] ?? USUAL_RATE;
    for (const news of ['start', 'end', 'error'] as const) {
      utterance.addEventListener(news, () => utterance === this.#current && this.#hear(news));
    }
    this.#current = utterance;
    speechSynthesis.speak(utterance);
  }

  stop(): void {
    this.#current = null;
    this.speaking = false;
    globalThis.speechSynthesis?.cancel();
  }

  #hear(news: 'start' | 'end' | 'error'): void {
    this.speaking = news === 'start';
    if (news === 'start') this.listener.started();
    if (news === 'error')
      this.listener.failed('The selected system voice could not play this passage.');
  }
}

import { call, errorText, mediaUrl } from '$lib/api';

const SYSTEM_SENTENCE =
  'A cache is a sticky note on the fridge; the database is the filing cabinet in the basement.';

/** Lets the learner hear one voice at a time: a system voice spoken, another from its preview. */
export class Hearing {
  /** "engine/voice" of what plays, or of the preview being made. */
  playing = $state('');
  making = $state('');
  error = $state('');
  #sound: HTMLAudioElement | null = null;
  /** Counts the stops, a new hearing's too, so that a preview coming after one is dropped. */
  #asked = 0;

  async hear(engine: string, voice: string, systemVoices: readonly SpeechSynthesisVoice[]) {
    const key = `${engine}/${voice}`;
    const again = this.playing === key;
    this.stop();
    if (again) return;
    this.error = '';
    if (engine === 'system') {
      this.#speak(key, voice, systemVoices);
      return;
    }
    const asked = this.#asked;
    this.making = key;
    try {
      const file = await call('preview_voice', { engine, voice });
      const url = await mediaUrl(file);
      if (asked !== this.#asked) return;
      const sound = new Audio(url);
      sound.onended = () => this.playing === key && (this.playing = '');
      this.#sound = sound;
      this.playing = key;
      await sound.play();
    } catch (failure) {
      if (asked !== this.#asked) return;
      this.error = errorText(failure);
      this.playing = '';
    } finally {
      if (asked === this.#asked) this.making = '';
    }
  }

  stop(): void {
    this.#asked += 1;
    this.making = '';
    this.#sound?.pause();
    this.#sound = null;
    this.playing = '';
    globalThis.speechSynthesis?.cancel();
  }

  #speak(key: string, name: string, voices: readonly SpeechSynthesisVoice[]) {
    const synthesis = globalThis.speechSynthesis;
    if (!synthesis) {
      this.error = 'This webview has no speech voices.';
      return;
    }
    const utterance = new SpeechSynthesisUtterance(SYSTEM_SENTENCE);
    const voice = voices.find((each) => each.name === name);
    if (voice) utterance.voice = voice;
    utterance.onend = () => this.playing === key && (this.playing = '');
    this.playing = key;
    synthesis.speak(utterance);
  }
}

// The part of the Web Speech API that the interface uses, spoken by the desk. The web view's own
// on Linux has English voices only, and reads every language with them.
(() => {
  if (!window.desk) return;
  const ask = (command, args) => window.desk.invoke(`plugin:speech|${command}`, args);

  function announce(target, type, details) {
    const event = Object.assign(new Event(type), details);
    target.dispatchEvent(event);
    target[`on${type}`]?.(event);
  }

  class Utterance extends EventTarget {
    lang = '';
    rate = 1;
    voice = null;

    constructor(text = '') {
      super();
      this.text = text;
    }
  }

  class Synthesis extends EventTarget {
    paused = false;
    #voices;
    /** The first is being spoken. */
    #queue = [];

    get speaking() {
      return this.#queue.length > 0;
    }

    get pending() {
      return this.#queue.length > 1;
    }

    getVoices() {
      if (!this.#voices) this.#loadVoices();
      return this.#voices;
    }

    speak(utterance) {
      if (this.#queue.push(utterance) === 1) this.#speakAll(this.#queue);
    }

    cancel() {
      const dropped = this.#queue.splice(0);
      if (dropped.length === 0) return;
      this.#queue = [];
      ask('cancel');
      dropped.forEach((utterance, place) => {
        const error = place === 0 ? 'interrupted' : 'canceled';
        queueMicrotask(() => announce(utterance, 'error', { error }));
      });
    }

    async #loadVoices() {
      this.#voices = [];
      const voices = await ask('voices').catch(() => []);
      this.#voices = voices.map((voice) => ({
        ...voice,
        voiceURI: voice.name,
        localService: true,
      }));
      announce(this, 'voiceschanged');
    }

    async #speakAll(queue) {
      const [utterance] = queue;
      const { text, lang, rate, voice } = utterance;
      const spoken = await ask('find_voice', { lang, name: voice?.name })
        .then((found) => {
          if (queue.length === 0) return;
          const speaking = ask('speak', { text, rate, voice: found });
          announce(utterance, 'start');
          return speaking;
        })
        .then(
          () => true,
          () => false,
        );
      if (!queue.shift()) return;
      if (queue.length > 0) this.#speakAll(queue);
      if (spoken) announce(utterance, 'end');
      else announce(utterance, 'error', { error: 'synthesis-failed' });
    }
  }

  Object.defineProperty(window, 'speechSynthesis', { value: new Synthesis(), configurable: true });
  window.SpeechSynthesisUtterance = Utterance;
})();

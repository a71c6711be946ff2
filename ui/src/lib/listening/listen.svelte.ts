import { call, errorText, mediaUrl } from '$lib/api';
import type { AudioNotice, LessonAudio } from '$lib/api/generated';
import { voiceFor } from './speech';

/** Plays a lesson's dialogue line by line: each voiced segment, or the line read aloud. */
export class Listening {
  audio = $state.raw<LessonAudio | null>(null);
  loaded = $state(false);
  loading = $state(false);
  starting = $state(false);
  error = $state('');
  index = $state(0);
  playing = $state(false);
  speed = $state(1);

  /** A sound or an utterance started before the last stop, skip, speed or fallback is ignored. */
  #token = 0;
  #sound: HTMLAudioElement | null = null;
  #speaking = false;

  constructor(private readonly sessionId: string) {}

  get lines() {
    return this.audio?.lines ?? [];
  }

  async load(): Promise<void> {
    this.loading = true;
    try {
      this.audio = await call('get_lesson_audio', { sessionId: this.sessionId });
    } catch (failure) {
      this.error = errorText(failure);
      this.audio = null;
    } finally {
      this.loading = false;
      this.loaded = true;
    }
  }

  /** News of the record; one that says why nothing started is shown, as the record cannot. */
  noticed(notice: AudioNotice): void {
    if (notice.session_id !== this.sessionId) return;
    if (notice.error) this.error = notice.error;
    void this.load();
  }

  async write(): Promise<void> {
    this.starting = true;
    this.error = '';
    try {
      await call('write_lesson_audio', { sessionId: this.sessionId });
      await this.load();
    } catch (failure) {
      this.error = errorText(failure);
    } finally {
      this.starting = false;
    }
  }

  toggle(): void {
    if (this.playing) {
      this.stop();
    } else {
      this.playing = true;
      // What went wrong in an earlier run is no news of this one.
      this.error = '';
      void this.#play(this.index);
    }
  }

  moveTo(index: number): void {
    const wasPlaying = this.playing;
    this.stop();
    this.index = Math.max(0, Math.min(index, this.lines.length - 1));
    if (wasPlaying) {
      this.playing = true;
      void this.#play(this.index);
    }
  }

  setSpeed(speed: number): void {
    this.speed = speed;
    if (this.#sound) {
      this.#sound.playbackRate = speed;
    } else if (this.playing && this.#speaking) {
      this.moveTo(this.index);
    }
  }

  stop(): void {
    this.playing = false;
    this.#token += 1;
    this.#sound?.pause();
    this.#sound = null;
    this.#speaking = false;
    globalThis.speechSynthesis?.cancel();
  }

  async #play(index: number): Promise<void> {
    const line = this.lines[index];
    if (!line) {
      this.stop();
      return;
    }
    if (!line.file || this.audio?.speak) {
      this.#speak(index);
      return;
    }
    const token = ++this.#token;
    try {
      const sound = new Audio(await mediaUrl(line.file));
      if (token !== this.#token) return;
      sound.playbackRate = this.speed;
      sound.onended = () => this.#heard(index, token);
      sound.onerror = () => this.#readInstead(index, token, 'did not play');
      this.#sound = sound;
      await sound.play();
    } catch {
      this.#readInstead(index, token, 'could not start');
    }
  }

  /**
   * A segment reports its failure both as an error and as a refused start: it is read once. The
   * line is named, since the player has moved on by the time the learner reads why.
   */
  #readInstead(index: number, token: number, failed: string): void {
    if (token !== this.#token || !this.playing) return;
    this.#sound?.pause();
    this.#sound = null;
    this.error = `The recording of line ${index + 1} ${failed}, so the line is read aloud instead.`;
    this.#speak(index);
  }

  #speak(index: number): void {
    const synthesis = globalThis.speechSynthesis;
    if (!synthesis) {
      this.error = 'This webview has no speech voices.';
      this.stop();
      return;
    }
    const line = this.lines[index];
    const audio = this.audio;
    if (!line || !audio) return;
    // A fresh token first, so that the reading cancelled here cannot move the player on.
    const token = ++this.#token;
    synthesis.cancel();
    const utterance = new SpeechSynthesisUtterance(line.text);
    utterance.rate = this.speed;
    const voice = voiceFor(synthesis.getVoices(), line, audio);
    if (voice) utterance.voice = voice;
    utterance.onend = () => this.#heard(index, token);
    utterance.onerror = () => this.#heard(index, token);
    this.#speaking = true;
    synthesis.speak(utterance);
  }

  #heard(index: number, token: number): void {
    if (!this.playing || token !== this.#token || index !== this.index) return;
    this.#sound = null;
    this.#speaking = false;
    if (index + 1 >= this.lines.length) {
      this.stop();
      this.index = 0;
      return;
    }
    this.index = index + 1;
    void this.#play(this.index);
  }
}

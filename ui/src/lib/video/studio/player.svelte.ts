import type { Clip, VideoJob } from '$lib/api/generated';
import { videoFileUrl } from '$lib/api/take-files';

/** What the player reads when it loads a line: the take and its voiced clips, by line. */
export interface PlayerSource {
  take: VideoJob;
  clips: Map<string, Clip>;
}

/** One audio player for the script's voice: a line, or every line in turn. It loads nothing until
 *  asked. */
export class LinePlayer {
  /** The line playing, by its id. */
  playing = $state<string | null>(null);
  playingAll = $state(false);
  #audio: HTMLAudioElement | null = null;
  #queue: string[] = [];
  #source: () => PlayerSource;

  constructor(source: () => PlayerSource) {
    this.#source = source;
  }

  async #playNext() {
    const next = this.#queue.shift();
    if (!next) return this.stop();
    const { take, clips } = this.#source();
    const clip = clips.get(next);
    const url = clip ? await videoFileUrl(take, clip.file, clip.key) : null;
    if (!url) return this.stop();
    this.#audio ??= new Audio();
    this.#audio.onended = () => void this.#playNext();
    this.#audio.onerror = () => this.stop();
    this.#audio.src = url;
    this.playing = next;
    if (this.playingAll) {
      document
        .querySelector(`[data-line="${CSS.escape(next)}"]`)
        ?.scrollIntoView({ block: 'nearest', behavior: 'smooth' });
    }
    await this.#audio.play().catch(() => this.stop());
  }

  stop = () => {
    this.#audio?.pause();
    this.playing = null;
    this.playingAll = false;
    this.#queue = [];
  };

  /** Plays the line, or stops it when it is the one playing alone. */
  playLine(lineId: string) {
    if (this.playing === lineId && !this.playingAll) return this.stop();
    this.stop();
    this.#queue = [lineId];
    void this.#playNext();
  }

  /** Plays every line in the order given, or stops when it already does. */
  playAll(order: readonly string[]) {
    if (this.playingAll) return this.stop();
    this.stop();
    this.playingAll = true;
    this.#queue = [...order];
    void this.#playNext();
  }
}

// What the listen player shows of a lesson's audio.
import type { LessonAudio, ScriptLine } from '$lib/api/generated';

export const SPEEDS = [0.9, 1, 1.15, 1.3, 1.5] as const;
const WORDS_A_MINUTE = 150;

export type PlayerView = 'looking' | 'none' | 'busy' | 'player';

export function viewOf(audio: LessonAudio | null, loaded: boolean, loading: boolean): PlayerView {
  if (!loaded || (loading && !audio)) return 'looking';
  if (!audio || (audio.status === 'failed' && audio.lines.length === 0)) return 'none';
  if (audio.status === 'writing' || audio.status === 'rendering') return 'busy';
  return 'player';
}

function words(lines: readonly ScriptLine[]): number {
  return lines.reduce((sum, line) => sum + line.text.split(/\s+/).filter(Boolean).length, 0);
}

const ENGINE_LABELS: Record<string, string> = {
  piper: 'Piper',
  kokoro: 'Kokoro',
  vibevoice: 'VibeVoice',
};

function engineLabel(engine: string): string {
  return ENGINE_LABELS[engine] ?? engine;
}

/** Whole minutes of speech: a minute at least while any word is left to hear. */
function minutesOf(lines: readonly ScriptLine[]): number {
  const count = words(lines);
  return count === 0 ? 0 : Math.max(1, Math.round(count / WORDS_A_MINUTE));
}

/** "Piper · about 12 min · 5 min left", for a ready dialogue heard from line `index` on. */
export function metaLine(audio: LessonAudio, index: number): string {
  const voice =
    audio.engine === 'system' || audio.speak ? 'read by the desk' : engineLabel(audio.engine);
  const total = Math.max(1, minutesOf(audio.lines));
  return `${voice} · about ${total} min · ${minutesOf(audio.lines.slice(index))} min left`;
}

/** Why writing the audio again is offered: the class has chosen another engine since. */
export function revoiceNote(audio: LessonAudio): string | null {
  if (audio.class_engine === audio.engine) return null;
  const was =
    audio.engine === 'system' ? 'Read by the desk' : `Voiced with ${engineLabel(audio.engine)}`;
  const now =
    audio.class_engine === 'system' ? "the desk's own voice" : engineLabel(audio.class_engine);
  return `${was}. The class listens with ${now} now.`;
}

export function speedLabel(speed: number): string {
  return `${speed}×`;
}

/** The share of the dialogue heard, for the progress bar. */
export function progressOf(index: number, count: number, playing: boolean): number {
  return count === 0 ? 0 : (index + (playing ? 0.5 : 0)) / count;
}

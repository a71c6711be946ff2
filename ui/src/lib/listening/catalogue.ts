// The voices card's rules: what each engine and voice shows, and which voices a search finds.
import type { AudioStatus, EngineStatus, VoiceStatus } from '$lib/api/generated';

export const VOICES_A_PAGE = 12;

/** The system's voices, listed as the catalogue lists the others. */
export function systemVoiceStatus(voices: readonly SpeechSynthesisVoice[]): VoiceStatus[] {
  return voices.map((voice) => ({
    id: voice.name,
    engine: 'system',
    label: voice.name,
    language: voice.lang,
    hint: voice.localService ? 'on this computer' : 'network voice',
    size_mb: 0,
    installed: true,
  }));
}

export function voicesOf(engine: string, status: AudioStatus, system: VoiceStatus[]) {
  return engine === 'system' ? system : status.voices.filter((voice) => voice.engine === engine);
}

/** The number of usable voices, "+" for an engine the desk can install, "–" for one it cannot. */
export function engineMark(engine: EngineStatus, voices: readonly VoiceStatus[]): string {
  if (engine.ready) return String(voices.filter((voice) => voice.installed).length);
  return engine.installable ? '+' : '–';
}

export function engineState(engine: EngineStatus): string {
  if (engine.ready) return engine.source === 'desk' ? 'INSTALLED BY THE DESK' : 'FOUND';
  return engine.installable ? 'NOT INSTALLED' : 'NOT ON THIS MACHINE';
}

export function matching(voices: readonly VoiceStatus[], search: string): VoiceStatus[] {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return [...voices];
  return voices.filter((voice) =>
    [voice.label, voice.id, voice.language, voice.hint].some((text) =>
      text.toLowerCase().includes(wanted),
    ),
  );
}

export function modelNote(engine: string, appleSilicon: boolean): string {
  if (engine !== 'kokoro' && engine !== 'vibevoice') return '';
  const size = engine === 'kokoro' ? 'about 330 MB' : appleSilicon ? 'about 700 MB' : 'about 2 GB';
  return `The first render fetches the model (${size}); a first "hear" does that too.`;
}

export function voiceTooltip(voice: VoiceStatus, engine: EngineStatus, playing: boolean): string {
  if (playing) return 'Stop';
  if (voice.installed && engine.ready) return 'Hear';
  if (engine.id === 'piper') return `Download, ${voice.size_mb} MB`;
  return `Comes with the ${engine.label} model`;
}

export function badgeOf(status: AudioStatus | null) {
  if (!status) return { text: '…', tone: 'muted' as const };
  const ready = status.engines.filter((engine) => engine.ready).length;
  return {
    text: `${ready} of ${status.engines.length} engines ready`,
    tone: ready > 1 ? ('teal' as const) : ('muted' as const),
  };
}

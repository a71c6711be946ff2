// The listening choice of a class: which engine and voices, as the Listening section offers them.
import type { AudioPreference, AudioStatus } from '$lib/api/generated';

export interface VoiceChoice {
  value: string;
  label: string;
}

/** An empty engine means the system voice. */
export function normalised(preference: AudioPreference): AudioPreference {
  return { ...preference, engine: preference.engine || 'system' };
}

export function systemChoices(voices: readonly SpeechSynthesisVoice[]): VoiceChoice[] {
  return voices.map((voice) => ({ value: voice.name, label: `${voice.name} · ${voice.lang}` }));
}

/** The voices that an engine can speak with now. */
export function voiceChoices(
  engine: string,
  status: AudioStatus,
  system: readonly VoiceChoice[],
): VoiceChoice[] {
  if (engine === 'system') return [...system];
  return status.voices
    .filter((voice) => voice.engine === engine && voice.installed)
    .map((voice) => ({
      value: voice.id,
      label: `${voice.label} · ${voice.language} · ${voice.hint}`,
    }));
}

/** The first choice for the teacher, the second (or the first again) for the student. */
export function firstTwo(choices: readonly VoiceChoice[]): { teacher: string; student: string } {
  return { teacher: choices[0]?.value ?? '', student: (choices[1] ?? choices[0])?.value ?? '' };
}

export function engineLabel(status: AudioStatus | null, engine: string): string {
  return status?.engines.find((each) => each.id === engine)?.label ?? engine;
}

export function warningFor(engine: string, status: AudioStatus, choices: readonly VoiceChoice[]) {
  const found = status.engines.find((each) => each.id === engine);
  if (!found || engine === 'system') return '';
  if (!found.ready) {
    return `${found.label} is not installed on this machine; the desk reads the lines itself until it is.`;
  }
  if (choices.length === 0)
    return `No ${found.label} voice is downloaded yet. Settings › Voices has them.`;
  return '';
}

function voiceLabel(status: AudioStatus | null, id: string): string {
  return status?.voices.find((voice) => voice.id === id)?.label ?? id;
}

/** "Off", or "On · Piper · Amy and Joe". */
export function summary(saved: AudioPreference | null, status: AudioStatus | null): string {
  if (!saved?.enabled) return 'Off';
  const engine = saved.engine || 'system';
  let text = `On · ${engineLabel(status, engine)}`;
  if (saved.teacher_voice) {
    const student = saved.student_voice || saved.teacher_voice;
    text += ` · ${voiceLabel(status, saved.teacher_voice)} and ${voiceLabel(status, student)}`;
  }
  return text;
}

export function differs(one: AudioPreference | null, other: AudioPreference | null): boolean {
  return JSON.stringify(one) !== JSON.stringify(other);
}

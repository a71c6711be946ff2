// The web view's own voices, which read the lines that have no voiced segment.
import type { ScriptLine } from '$lib/api/generated';

/** The voices whose language is English, or every voice when none is. */
export function englishVoices(voices: readonly SpeechSynthesisVoice[]): SpeechSynthesisVoice[] {
  const english = voices.filter((voice) => voice.lang.toLowerCase().startsWith('en'));
  return english.length > 0 ? english : [...voices];
}

const STUDENT_NAMES = ['female', 'samantha', 'karen', 'moira', 'tessa', 'zira'];
const TEACHER_NAMES = ['daniel', 'alex', 'david', 'george', 'mark'];

function soundsLike(voice: SpeechSynthesisVoice, student: boolean): boolean {
  const name = voice.name.toLowerCase();
  if (student) return STUDENT_NAMES.some((part) => name.includes(part));
  return (
    name.replace(/female/g, '').includes('male') ||
    TEACHER_NAMES.some((part) => name.includes(part))
  );
}

/**
 * The voice that reads a line: the one the class chose for its host, else an English voice that
 * sounds like the host, else the first English voice. Null leaves the web view's default.
 */
export function voiceFor(
  voices: readonly SpeechSynthesisVoice[],
  line: Pick<ScriptLine, 'speaker'>,
  chosen: { teacher_voice: string; student_voice: string },
): SpeechSynthesisVoice | null {
  const student = line.speaker === 'student';
  const wanted = student ? chosen.student_voice : chosen.teacher_voice;
  const named = voices.find((voice) => voice.name === wanted);
  if (named) return named;
  const english = voices.filter((voice) => voice.lang.toLowerCase().startsWith('en'));
  return english.find((voice) => soundsLike(voice, student)) ?? english[0] ?? null;
}

/** The web view's voices as it reports them now. */
export function readVoices(): SpeechSynthesisVoice[] {
  return globalThis.speechSynthesis?.getVoices() ?? [];
}

/** Calls `changed` whenever the list of voices changes, and returns the function that stops it. */
export function watchVoices(changed: (voices: SpeechSynthesisVoice[]) => void): () => void {
  const synthesis = globalThis.speechSynthesis;
  if (!synthesis) {
    changed([]);
    return () => {};
  }
  const read = () => changed(synthesis.getVoices());
  read();
  synthesis.addEventListener('voiceschanged', read);
  return () => synthesis.removeEventListener('voiceschanged', read);
}

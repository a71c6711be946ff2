import type { AudioStatus } from '$lib/api/generated';
import { describe, expect, it } from 'vitest';
import { firstTwo, summary, voiceChoices, warningFor } from './choices';
import { metaLine, viewOf } from './player';
import { voiceFor } from './speech';

const status = {
  engines: [
    { id: 'system', label: 'System voice', ready: true },
    { id: 'piper', label: 'Piper', ready: true },
    { id: 'kokoro', label: 'Kokoro', ready: false },
  ],
  voices: [
    {
      id: 'en_US-amy-medium',
      engine: 'piper',
      label: 'Amy',
      language: 'English (US)',
      hint: 'bright, quick',
      installed: true,
    },
    {
      id: 'en_US-joe-medium',
      engine: 'piper',
      label: 'Joe',
      language: 'English (US)',
      hint: 'plain, direct',
      installed: false,
    },
  ],
} as unknown as AudioStatus;

const voice = (name: string, lang = 'en-US') => ({ name, lang }) as SpeechSynthesisVoice;

describe('the listening choice of a class', () => {
  it('offers only the voices that are installed, and the same one to both hosts when it is alone', () => {
    const choices = voiceChoices('piper', status, []);
    expect(choices).toEqual([
      { value: 'en_US-amy-medium', label: 'Amy · English (US) · bright, quick' },
    ]);
    expect(firstTwo(choices)).toEqual({ teacher: 'en_US-amy-medium', student: 'en_US-amy-medium' });
    expect(firstTwo([])).toEqual({ teacher: '', student: '' });
  });

  it('warns of an engine that is missing, or that has no voice', () => {
    expect(warningFor('kokoro', status, [])).toBe(
      'Kokoro is not installed on this machine; the desk reads the lines itself until it is.',
    );
    expect(warningFor('piper', status, [])).toBe(
      'No Piper voice is downloaded yet. Settings › Voices has them.',
    );
    expect(warningFor('system', status, [])).toBe('');
  });

  it('sums the saved choice up with the voices by name', () => {
    expect(summary(null, status)).toBe('Off');
    const on = {
      enabled: true,
      engine: 'piper',
      teacher_voice: 'en_US-amy-medium',
      student_voice: '',
    };
    expect(summary(on, status)).toBe('On · Piper · Amy and Amy');
    expect(summary({ ...on, engine: '', teacher_voice: '' }, status)).toBe('On · System voice');
  });
});

describe('the listen player', () => {
  const lines = [
    { speaker: 'teacher', text: 'word '.repeat(300), file: null },
    { speaker: 'student', text: 'word '.repeat(60), file: null },
  ];
  const audio = { engine: 'piper', speak: false, status: 'ready', lines } as never;

  it('counts the minutes from the line being heard to the end, a minute while a line is left', () => {
    expect(metaLine(audio, 0)).toBe('Piper · about 2 min · 2 min left');
    expect(metaLine(audio, 1)).toBe('Piper · about 2 min · 1 min left');
    expect(metaLine(audio, 2)).toBe('Piper · about 2 min · 0 min left');
    expect(metaLine({ ...(audio as object), speak: true } as never, 0)).toMatch(
      /^read by the desk/,
    );
  });

  it('shows the player for a failed dialogue only when it has lines', () => {
    expect(viewOf(null, false, true)).toBe('looking');
    expect(viewOf(null, true, false)).toBe('none');
    expect(viewOf({ status: 'failed', lines: [] } as never, true, false)).toBe('none');
    expect(viewOf({ status: 'failed', lines } as never, true, false)).toBe('player');
    expect(viewOf({ status: 'rendering', lines } as never, true, false)).toBe('busy');
  });

  it('reads a host with a voice that sounds like one', () => {
    const voices = [voice('Samantha'), voice('Daniel'), voice('Anna', 'de-DE')];
    const chosen = { teacher_voice: '', student_voice: '' };
    expect(voiceFor(voices, { speaker: 'teacher' }, chosen)?.name).toBe('Daniel');
    expect(voiceFor(voices, { speaker: 'student' }, chosen)?.name).toBe('Samantha');
    expect(
      voiceFor(voices, { speaker: 'student' }, { ...chosen, student_voice: 'Anna' })?.name,
    ).toBe('Anna');
    expect(
      voiceFor([voice('Female One'), voice('Male Two')], { speaker: 'teacher' }, chosen)?.name,
    ).toBe('Male Two');
  });
});

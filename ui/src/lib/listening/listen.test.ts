import { afterEach, expect, test, vi } from 'vitest';
import type { LessonAudio } from '$lib/api/generated';
import { Listening } from './listen.svelte';

/** A segment that plays until the test ends it; a broken one fails as a web view reports it. */
class Sound {
  static made: Sound[] = [];
  onended: (() => void) | null = null;
  onerror: (() => void) | null = null;
  playbackRate = 1;
  constructor(readonly src: string) {
    Sound.made.push(this);
  }
  async play() {
    if (!this.src.includes('broken')) return;
    // The start is refused at once, and the element's error event follows as a task of its own.
    setTimeout(() => this.onerror?.(), 0);
    throw new Error('NotSupportedError');
  }
  pause() {}
}

class Utterance {
  onend: (() => void) | null = null;
  onerror: (() => void) | null = null;
  rate = 1;
  voice: unknown = null;
  constructor(readonly text: string) {}
}

/** The web view's speech, which reports a cancelled utterance as an error, as browsers do. */
const speech = {
  spoken: [] as Utterance[],
  queue: [] as Utterance[],
  getVoices: () => [],
  speak(utterance: Utterance) {
    this.spoken.push(utterance);
    this.queue.push(utterance);
  },
  cancel() {
    for (const utterance of this.queue.splice(0)) queueMicrotask(() => utterance.onerror?.());
  },
  finish() {
    this.queue.shift()?.onend?.();
  },
};

const settle = () => new Promise((done) => setTimeout(done, 5));

afterEach(() => {
  vi.unstubAllGlobals();
  Sound.made = [];
  speech.spoken = [];
  speech.queue = [];
});

function listening(): Listening {
  vi.stubGlobal('Audio', Sound);
  vi.stubGlobal('SpeechSynthesisUtterance', Utterance);
  vi.stubGlobal('speechSynthesis', speech);
  vi.stubGlobal('window', {
    desk: { invoke: async (_: string, { path }: { path: string }) => path },
  });
  const player = new Listening('study-1');
  player.audio = {
    session_id: 'study-1',
    status: 'ready',
    engine: 'piper',
    teacher_voice: 'amy',
    student_voice: 'joe',
    lines: ['one', 'broken', 'three'].map((file, index) => ({
      speaker: index % 2 ? 'student' : 'teacher',
      text: `line ${index + 1}`,
      file: `/audio/${file}.wav`,
    })),
    error: null,
    updated_at: '2026-03-01T09:30:00Z',
    speak: false,
    class_engine: 'piper',
  } satisfies LessonAudio;
  return player;
}

test('a segment that does not play is read once, and the next line waits for that reading', async () => {
  const player = listening();
  player.toggle();
  await settle();
  Sound.made[0]!.onended?.();
  await settle();

  expect(speech.spoken.map((utterance) => utterance.text)).toEqual(['line 2']);
  expect(Sound.made.map((sound) => sound.src)).toEqual(['/audio/one.wav', '/audio/broken.wav']);
  expect(player.index).toBe(1);
  expect(player.error).toBe(
    'The recording of line 2 could not start, so the line is read aloud instead.',
  );

  speech.finish();
  await settle();
  expect(player.index).toBe(2);
  expect(Sound.made.map((sound) => sound.src)).toContain('/audio/three.wav');
  // Still named once the player has moved on; gone when it plays again.
  expect(player.error).toMatch(/line 2 /);
  player.toggle();
  player.toggle();
  expect(player.error).toBe('');
});

test('a start that could not begin says why, and news of another lesson is not shown', () => {
  const player = listening();
  player.noticed({ session_id: 'study-2', status: 'failed', error: 'Not this one.' });
  expect(player.error).toBe('');
  player.noticed({
    session_id: 'study-1',
    status: 'failed',
    error: 'This lesson is not prepared yet.',
  });
  expect(player.error).toBe('This lesson is not prepared yet.');
});

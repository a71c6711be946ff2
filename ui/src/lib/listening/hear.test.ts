import { afterEach, expect, test, vi } from 'vitest';
import { Hearing } from './hear.svelte';

/** A sound that notes whether it plays. */
class Sound {
  static made: Sound[] = [];
  playing = false;
  onended: (() => void) | null = null;
  constructor(readonly src: string) {
    Sound.made.push(this);
  }
  async play() {
    this.playing = true;
  }
  pause() {
    this.playing = false;
  }
}

/** The desk, whose previews arrive when the test says so. */
function connect() {
  const pending = new Map<string, () => void>();
  vi.stubGlobal('Audio', Sound);
  vi.stubGlobal('window', {
    desk: {
      invoke: (command: string, args: { voice?: string; path?: string }) => {
        if (command !== 'preview_voice') return Promise.resolve(`media:${args.path}`);
        return new Promise((resolve) => {
          pending.set(args.voice!, () => resolve(`/previews/${args.voice}.wav`));
        });
      },
    },
  });
  return (voice: string) => pending.get(voice)!();
}

afterEach(() => {
  vi.unstubAllGlobals();
  Sound.made = [];
});

const playing = () => Sound.made.filter((sound) => sound.playing).map((sound) => sound.src);

test.each(['amy', 'joe'])(
  'a preview asked for after another plays alone, also when %s arrives first',
  async (first) => {
    const arrive = connect();
    const hearing = new Hearing();
    const heard = [hearing.hear('piper', 'amy', []), hearing.hear('piper', 'joe', [])];
    arrive(first);
    arrive(first === 'amy' ? 'joe' : 'amy');
    await Promise.all(heard);

    expect(playing()).toEqual(['media:/previews/joe.wav']);
    expect(hearing.playing).toBe('piper/joe');
    expect(hearing.making).toBe('');
    hearing.stop();
    expect(playing()).toEqual([]);
  },
);

test('a preview that arrives after a stop is not played', async () => {
  const arrive = connect();
  const hearing = new Hearing();
  const heard = hearing.hear('piper', 'amy', []);
  hearing.stop();
  expect(hearing.making).toBe('');
  arrive('amy');
  await heard;

  expect(playing()).toEqual([]);
  expect(hearing.playing).toBe('');
});

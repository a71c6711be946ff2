// Listening voices and the lessons' listening sessions of the simulation.
import type { AudioPreference, LessonAudio, VoiceStatus } from '$lib/api/generated';
import { instant } from './clock';
import type { Area } from './handlers';
import { pause, refuse } from './refuse';
import { steps } from './search';
import type { World } from './world';

const ENGINES = [
  { id: 'system', label: 'System voices', installable: false, blurb: 'built into this machine' },
  { id: 'piper', label: 'Piper', installable: true, blurb: 'small, fast, offline' },
  { id: 'kokoro', label: 'Kokoro', installable: true, blurb: 'natural, offline' },
];

const VOICES: Omit<VoiceStatus, 'installed'>[] = [
  {
    id: 'en_GB-alba-medium',
    engine: 'piper',
    label: 'Alba',
    language: 'en-GB',
    hint: 'a calm Scottish voice',
    size_mb: 63,
  },
  {
    id: 'en_US-ryan-high',
    engine: 'piper',
    label: 'Ryan',
    language: 'en-US',
    hint: 'a clear American voice',
    size_mb: 116,
  },
  {
    id: 'de_DE-thorsten-medium',
    engine: 'piper',
    label: 'Thorsten',
    language: 'de-DE',
    hint: 'German',
    size_mb: 63,
  },
  { id: 'af_heart', engine: 'kokoro', label: 'Heart', language: 'en-US', hint: 'warm', size_mb: 0 },
];

/** The sample two-host dialogue a listening session reads. */
const DIALOGUE = [
  ['teacher', 'Today we look at one idea from your lesson, slowly, and out loud.'],
  ['student', 'Good, because the reading went fast for me.'],
  ['teacher', 'Then tell me in your own words what changes when a second copy of the data exists.'],
  ['student', 'The two copies can disagree, and someone has to decide which one wins.'],
  ['teacher', 'Exactly. The rest of the lesson is about who decides, and when.'],
];

export function voicesArea(world: World) {
  const installed = new Set<string>(
    world.switches.piper ? ['piper', 'en_GB-alba-medium', 'en_US-ryan-high'] : [],
  );
  const preferences = new Map<string, AudioPreference>();
  const audio = new Map<string, LessonAudio>();
  const engine = (id: string) =>
    ENGINES.find((each) => each.id === id) ?? refuse(`unknown engine ${id}`);
  return {
    get_audio_status: () => ({
      engines: ENGINES.map((each) => {
        const ready = each.id === 'system' || installed.has(each.id);
        return {
          ...each,
          ready,
          source: each.id === 'system' ? 'found' : ready ? 'desk' : '',
          via: each.id === 'system' ? 'speech synthesis' : 'python',
          why: ready ? 'Ready.' : 'Install it to use its voices.',
        };
      }),
      voices: VOICES.map((voice) => ({
        ...voice,
        installed: voice.engine === 'kokoro' ? installed.has('kokoro') : installed.has(voice.id),
      })),
      has_uv: true,
      python: '/usr/bin/python3',
      python_install: null,
      apple_silicon: false,
    }),
    install_audio_engine: async ({ engine: id }) => {
      engine(id);
      const done = await steps([
        'Making an isolated Python environment',
        `Installing ${id}`,
        'Checking the import',
      ]);
      installed.add(id);
      return done;
    },
    remove_audio_engine: ({ engine: id }) => {
      installed.delete(engine(id).id);
      return null;
    },
    install_voice: async ({ voice }) => {
      const found = VOICES.find((each) => each.id === voice) ?? refuse(`unknown voice ${voice}`);
      if (found.engine !== 'piper')
        refuse('Only Piper voices are downloaded one at a time; the others come with their model.');
      const done = await steps([
        `Downloading the voice ${found.label}`,
        'Checking the files',
        'Voice ready',
      ]);
      installed.add(voice);
      return done;
    },
    remove_voice: ({ voice }) => {
      installed.delete(voice);
      return null;
    },
    preview_voice: () => refuse('The preview plays in the desktop app.'),
    get_class_audio: ({ courseId }) =>
      preferences.get(courseId) ?? {
        enabled: false,
        engine: '',
        teacher_voice: '',
        student_voice: '',
      },
    set_class_audio: ({ courseId, preference }) => {
      if (preference.engine) engine(preference.engine);
      preferences.set(courseId, preference);
      return preference;
    },
    get_lesson_audio: ({ sessionId }) => audio.get(sessionId) ?? null,
    write_lesson_audio: ({ sessionId }) => {
      const session: LessonAudio = {
        session_id: sessionId,
        status: 'writing',
        engine: 'system',
        teacher_voice: '',
        student_voice: '',
        lines: DIALOGUE.map(([speaker = '', text = '']) => ({ speaker, text, file: null })),
        error: null,
        updated_at: instant(),
        speak: true,
        class_engine: 'system',
      };
      audio.set(sessionId, session);
      world.bus.emit('audio:state', { session_id: sessionId, status: 'writing', error: null });
      void pause(1200).then(() => {
        session.status = 'ready';
        session.updated_at = instant();
        world.bus.emit('audio:state', { session_id: sessionId, status: 'ready', error: null });
      });
      return null;
    },
  } satisfies Area;
}

// The desk itself: its state, setup, the escape hatch, the schedule switch, recovery and the panel.
import { SHORTEST_PHRASE } from '$lib/setup/phrase';
import type { Area } from './handlers';
import { refuse } from './refuse';
import { runnerOf, validModel } from './runners';
import { appState } from './state';
import { changed, note, type World } from './world';

const KIOSK_LEVELS = ['advisory', 'firm', 'hard'];

const CONSOLE_HELP = [
  'help      what each line does',
  'status    what holds the desk now',
  'unlock    asks to release the focus lock',
  'confirm   confirms a release you asked for',
  'phrase    release with your escape phrase',
  'release   lets the desk go at once (recovery only)',
];

function consoleAnswer(world: World, line: string) {
  const word = line.trim().split(/\s+/)[0]?.toLowerCase() ?? '';
  const reply = (lines: string[], released = false, close = false) => ({ lines, released, close });
  switch (word) {
    case '':
      return reply([]);
    case 'help':
      return reply(CONSOLE_HELP);
    case 'status':
      return reply([
        world.focus ? `focus held by ${world.focus.course_id}` : 'nothing holds the desk',
      ]);
    case 'unlock':
      return reply(['type confirm to release the desk']);
    case 'confirm':
    case 'phrase':
    case 'release':
      world.focus = null;
      changed(world);
      return reply(['the desk is released'], true, true);
    default:
      return reply([`unknown command: ${word}; type help`]);
  }
}

let recoveryWindow: Window | null = null;

export function deskArea(world: World) {
  return {
    get_app_state: () => appState(world),
    complete_setup: ({ input }) => {
      const phrase = input.escape_phrase.trim();
      if (new TextEncoder().encode(phrase).length < SHORTEST_PHRASE) {
        refuse(`escape phrase must be at least ${SHORTEST_PHRASE} characters`);
      }
      world.escapePhrase = phrase;
      const kiosk = input.kiosk_level ?? 'hard';
      if (!KIOSK_LEVELS.includes(kiosk)) refuse(`unknown kiosk level: ${kiosk}`);
      world.kiosk = kiosk;
      const model = input.model ?? 'opus';
      if (!validModel(model)) refuse(`unknown model: ${model}`);
      world.model = model;
      const agent = input.agent ?? 'claude';
      if (!runnerOf(agent)) refuse(`unknown agent: ${agent}`);
      const bin = input.custom_agent_bin ?? '';
      if (runnerOf(agent)?.provider === 'custom' && !bin.trim())
        refuse('custom agent needs a binary path');
      world.agent = agent;
      world.customBin = bin;
      world.onboarded = true;
      changed(world);
      return appState(world);
    },
    mark_frontend_ready: () => null,
    report_frontend_error: ({ message }) => {
      note(world, `interface: ${message}`);
      return null;
    },
    pause_schedule: () => {
      world.paused = true;
      changed(world);
      return null;
    },
    resume_schedule: () => {
      world.paused = false;
      changed(world);
      return null;
    },
    get_escape_phrase: () => world.escapePhrase,
    escape_session: () => {
      world.focus = null;
      world.chats.clear();
      changed(world);
      return true;
    },
    check_agent: () => false,
    set_kiosk_level: ({ level }) => {
      if (!KIOSK_LEVELS.includes(level)) refuse(`unknown kiosk level: ${level}`);
      world.kiosk = level;
      return null;
    },
    set_model: ({ model }) => {
      if (!validModel(model)) refuse(`unknown model: ${model}`);
      world.model = model;
      return null;
    },
    set_agent: ({ agent, customBin }) => {
      if (!runnerOf(agent)) refuse(`unknown agent: ${agent}`);
      world.agent = agent;
      world.customBin = customBin ?? '';
      return null;
    },
    set_deepseek_api_key: ({ key }) => {
      world.deepseekKey = key.trim() !== '';
      return null;
    },
    recovery_status: () => ({
      combination: {
        platform: 'Linux',
        label: 'Ctrl + Alt + Shift + U',
        keys: ['Ctrl', 'Alt', 'Shift', 'U'].map((glyph) => ({ glyph, name: '' })),
        note: 'In the desk this opens the recovery console from anywhere; the browser preview registers no key.',
      },
      registered: false,
      valve_presses: 5,
      valve_seconds: 10,
      ladder: CONSOLE_HELP.slice(1).map((line) => {
        const [command = '', ...what] = line.split(/\s{2,}/);
        return { command, what: what.join(' ') };
      }),
    }),
    open_recovery_console: () => {
      recoveryWindow = window.open('/recovery', 'vellacord-recovery', 'width=720,height=460');
      return null;
    },
    close_recovery_console: () => {
      recoveryWindow?.close();
      recoveryWindow = null;
      return null;
    },
    recovery_command: ({ line }) => consoleAnswer(world, line),
    snooze_alarm: ({ minutes }) => {
      if (![5, 10, 15].includes(minutes)) refuse('Snooze for 5, 10, 15 minutes.');
      refuse('Nothing is ringing right now.');
    },
    show_desk: () => null,
    start_from_tray: () => null,
    quit_desk: () => refuse('The browser preview cannot quit the desk.'),
    size_tray_panel: () => null,
    hide_tray_panel: () => null,
  } satisfies Area;
}

import { onMac } from '$lib/api';
import type { Combination, RecoveryStatus } from '$lib/api/generated';

const ON_MAC: Combination = {
  platform: 'macOS',
  label: 'Control + Option + Shift + U',
  keys: [
    { glyph: '⌃', name: 'control' },
    { glyph: '⌥', name: 'option' },
    { glyph: '⇧', name: 'shift' },
    { glyph: 'U', name: '' },
  ],
  note: 'Registered with macOS as a system hot key. It works on every Space and over full-screen apps, and needs no permission.',
};

const ON_LINUX: Combination = {
  platform: 'Linux',
  label: 'Ctrl + Alt + Shift + U',
  keys: ['Ctrl', 'Alt', 'Shift', 'U'].map((glyph) => ({ glyph, name: '' })),
  note: 'Registered with X11 as a system hot key. It works on every workspace and over full-screen apps, and needs no permission. Under Wayland, give the desk the focus first.',
};

/** Stands until the desk answers: the way out must be readable even when it does not. */
export function assumedStatus(): RecoveryStatus {
  return {
    combination: onMac() ? ON_MAC : ON_LINUX,
    registered: false,
    valve_presses: 5,
    valve_seconds: 10,
    ladder: [
      {
        command: 'unlock',
        what: 'Explains what will happen and issues a six-character challenge code.',
      },
      {
        command: 'confirm <code>',
        what: 'Type the code back. It proves a person is at the keyboard.',
      },
      {
        command: 'phrase <your escape phrase>',
        what: 'The break-glass phrase you set during setup.',
      },
      {
        command: 'release',
        what: 'Pauses the session with its work intact, breaks the streak, and frees the machine.',
      },
    ],
  };
}

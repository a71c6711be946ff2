import type { FocusPolicy } from '$lib/api/generated';
import type { LampTone } from '$lib/controls';

export const KIOSK_LEVELS: { policy: FocusPolicy; name: string; lamp: LampTone }[] = [
  { policy: 'advisory', name: 'ADVISORY', lamp: 'ok' },
  { policy: 'focused', name: 'FIRM', lamp: 'warn' },
  { policy: 'strict', name: 'HARD', lamp: 'err' },
];

interface Wording {
  tag: string;
  description: string;
  blocks: string;
  warning?: string;
}

const advisory: Wording = {
  tag: 'honor system',
  description:
    'The window comes to front and stays on top, but nothing is blocked: you can switch apps, the session just stays owed and waits. For people who only need a nudge.',
  blocks: 'blocks: nothing',
};

export const ON_MAC: Record<FocusPolicy, Wording> = {
  advisory,
  focused: {
    tag: 'level 1000 · escapable',
    description:
      'Full-screen above the menu bar, focus snaps back every 300ms, other displays sealed, media paused and muted. Switching away is useless, but Force Quit and ⌘⌥⎋ still work if something goes wrong.',
    blocks: 'blocks: Dock, menu bar · keeps: Force Quit',
  },
  strict: {
    tag: 'no mercy',
    description:
      'Everything in FIRM, plus ⌘Tab, Force Quit, ⌘⌥⎋, logout and shutdown are disabled while locked. The only exits are: finish the session, pass a perfect adaptive exit-check round, or type the break-glass phrase (streak resets).',
    blocks: 'blocks: ⌘Tab, Force Quit, logout, shutdown',
    warning:
      "HARD means it: while locked, this machine does nothing else. If the app ever misbehaves mid-lock, the recovery console (Control + Option + Shift + U, or five presses in ten seconds), the ~/vellacord-unlock release token and the three-hour dead man's switch are what remain. Keep a USB stick by the desk.",
  },
};

export const ON_LINUX: Record<FocusPolicy, Wording> = {
  advisory,
  focused: {
    tag: 'kept on top · escapable',
    description:
      'Full screen, always on top, focus snaps back every 300ms, other displays sealed, media paused and muted where MPRIS and pactl exist. Switching away is useless, but Alt+Tab and the system keys still work if something goes wrong.',
    blocks: 'holds: the screen, the focus · keeps: Alt+Tab, the system keys',
  },
  strict: {
    tag: 'keyboard held',
    description:
      "Everything in FIRM, plus the keyboard is held: Alt+Tab and the desktop's own shortcuts do nothing while locked. The lesson ends only by finishing it, the break-glass phrase, the recovery console or a release token. Linux lets no application stop a switch to a text console or a force quit from elsewhere, and under Wayland the lock does not hold.",
    blocks: 'holds: the screen, the focus, the keyboard · keeps: text consoles',
    warning:
      "HARD means it: while locked, this machine does nothing else. If the app ever misbehaves mid-lock, the recovery console (Ctrl + Alt + Shift + U, or five presses in ten seconds), the ~/vellacord-unlock release token and the three-hour dead man's switch are what remain. Keep a USB stick by the desk.",
  },
};

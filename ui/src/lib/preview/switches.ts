/** The page address switches of the preview, read once when it starts. */
export interface Switches {
  classId: string;
  program: string | null;
  classDue: boolean;
  languageDue: boolean;
  paused: boolean;
  kiosk: string;
  model: string;
  agent: string;
  deepseekKey: boolean;
  disarmed: boolean;
  setup: boolean;
  update: boolean;
  piper: boolean;
  searxngInstalled: boolean;
  searxngRunning: boolean;
  videoTools: string;
  video: string | null;
  tick: number | null;
  unlock: number | null;
  codexApiKey: boolean;
  budget: number | null;
  shaped: boolean;
  beginner: boolean;
  unverified: boolean;
}

export function readSwitches(query: string): Switches {
  const params = new URLSearchParams(query);
  const has = (name: string) => params.has(name);
  const number = (name: string) => {
    const value = Number(params.get(name) ?? Number.NaN);
    return Number.isFinite(value) && params.get(name) !== '' ? value : null;
  };
  const program = params.get('program');
  return {
    classId: params.get('class') || 'system-design',
    program: program === 'german' || program === 'italian' ? program : null,
    classDue: has('classDue'),
    languageDue: has('languageDue'),
    paused: has('paused'),
    kiosk: params.get('kiosk') || 'hard',
    model: params.get('model') || 'opus',
    agent: params.get('agent') || 'claude',
    deepseekKey: has('deepseekKey'),
    disarmed: has('disarmed'),
    setup: has('setup'),
    update: has('update'),
    piper: has('piper'),
    searxngInstalled: has('searxngInstalled'),
    searxngRunning: has('searxngRunning'),
    videoTools: params.get('videoTools') || 'missing',
    video: params.get('video'),
    tick: number('tick'),
    unlock: number('unlock'),
    codexApiKey: params.get('codex') === 'api-key',
    budget: number('budget'),
    shaped: has('shaped'),
    beginner: has('beginner'),
    unverified: has('unverified'),
  };
}

import { studioView, viewTone, type StudioView, type ViewTone } from './status';
import type { TakeFacts } from './take';
import { words } from './words';

export type StepId = 'brief' | 'plan' | 'voice' | 'script' | 'sketch' | 'preview';
export type StepState = 'done' | 'current' | 'ahead';
export type Actor = 'you' | 'model' | 'machine';

export interface GateStep {
  id: StepId;
  label: string;
  /** G0 to G3 for the learner's gates; the steps between them have none. */
  gate: string | null;
  actor: Actor;
  /** The step comes in a later version for this kind of video. */
  later: boolean;
  state: StepState;
  tone: ViewTone | null;
  /** Where the step stands, in words; empty for an ahead step that is not the learner's. */
  word: string;
}

const STEPS: readonly { id: StepId; label: string; gate: string | null; actor: Actor }[] = [
  { id: 'brief', label: 'Brief', gate: 'G0', actor: 'you' },
  { id: 'plan', label: 'Plan', gate: null, actor: 'model' },
  { id: 'voice', label: 'Voice', gate: null, actor: 'machine' },
  { id: 'script', label: 'Script', gate: 'G1', actor: 'you' },
  { id: 'sketch', label: 'Sketch board', gate: 'G2', actor: 'you' },
  { id: 'preview', label: 'Preview', gate: 'G3', actor: 'you' },
];

const STEP_OF_STAGE: Record<string, StepId> = {
  brief: 'brief',
  plan: 'plan',
  voice: 'voice',
  script: 'script',
  sketch: 'sketch',
  sketch_board: 'sketch',
  build: 'preview',
  assemble: 'preview',
  preview: 'preview',
  final: 'preview',
};

const TONE_WORDS: Record<ViewTone, string> = {
  waiting: words.toneWaiting,
  running: words.toneRunning,
  paused: words.tonePaused,
  stopped: words.toneStopped,
  failed: words.toneFailed,
};

export function currentStep(take: TakeFacts | null | undefined): StepId {
  if (!take || take.status === 'draft' || !take.stage) return 'brief';
  if (take.status === 'running' && take.stage === 'brief') return 'plan';
  return STEP_OF_STAGE[take.stage] ?? 'brief';
}

/** The six steps of a take, from its brief to its preview. */
export function gateSteps(take: TakeFacts | null | undefined): GateStep[] {
  const view: StudioView = studioView(take);
  const finished = take?.status === 'done';
  const laterTier = take?.tier === 'crafted' || take?.tier === 'explainer';
  const current = STEPS.findIndex((step) => step.id === currentStep(take));
  return STEPS.map((step, index) => {
    const later = laterTier && (step.id === 'sketch' || step.id === 'preview');
    const state: StepState =
      finished || index < current ? 'done' : index === current ? 'current' : 'ahead';
    const tone = state === 'current' && !finished ? viewTone(view) : null;
    return { ...step, later, state, tone, word: stepWord(step.actor, later, state, tone, view) };
  });
}

function stepWord(
  actor: Actor,
  later: boolean,
  state: StepState,
  tone: ViewTone | null,
  view: StudioView,
): string {
  if (later) return view === 'approved' ? words.laterAfterApproval : words.laterSteps;
  if (state === 'done') return words.stepDone;
  if (state === 'current') return tone ? TONE_WORDS[tone] : words.stepHere;
  return actor === 'you' ? words.stepYours : '';
}

/** The label and tooltip of a gate, as "G1 Script: waiting for you". */
export function gateTitle(step: GateStep): string {
  return words.gateLabel(step.gate ?? '', step.label, step.word || undefined);
}

/** The tooltip of a chip between the gates. */
export function chipTitle(step: GateStep): string {
  const actor = step.actor === 'model' ? words.stepModel : words.stepMachine;
  return `${actor}: ${step.word || words.stepYours}`;
}

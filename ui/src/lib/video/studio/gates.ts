import { isBusyView, type StudioView } from '../status';
import { words } from '../words';

/** An action's gate: open, or closed with the refusal the learner reads. */
export type Gate = { open: true; refusal: '' } | { open: false; refusal: string };

const OPEN: Gate = { open: true, refusal: '' };
const closed = (refusal: string): Gate => ({ open: false, refusal });

export interface BasicGates {
  stop: Gate;
  discard: Gate;
  resume: Gate;
  newTake: Gate;
}

export interface GateTake {
  resumable?: boolean | null;
}

/** What any view of a take allows, whatever gate it stands at. */
export function basicGates(take: GateTake | null, view: StudioView): BasicGates {
  const busy = isBusyView(view);
  return {
    stop:
      view === 'editing' ? closed(words.editVoicing) : busy ? OPEN : closed(words.nothingRunning),
    discard: busy ? closed(words.discardRunning) : OPEN,
    resume: take?.resumable ? OPEN : closed(words.nothingToResume),
    newTake: busy ? closed(words.stopFirst) : view === 'done' ? closed(words.finished) : OPEN,
  };
}

export interface ScriptGates extends BasicGates {
  approve: Gate;
  edit: Gate;
  mark: Gate;
  revise: Gate;
}

export interface ScriptGateFacts {
  locked: boolean;
  tier: string;
  /** Lines marked for a revision. */
  marks: number;
  openingConfirmed: boolean;
  /** The length lets the words be approved. */
  approvable: boolean;
  /** The ranked cuts would bring the script back within its length. */
  cutsEnough: boolean;
  /** The brief's runner is no longer the take's: the text that says so. */
  runnerChanged?: string | null;
}

const PAST_THE_WORDS = new Set<StudioView>(['approved', 'held', 'sketch-board', 'preview', 'done']);

/** What the script gate allows: the decision panel and the state card ask here. */
export function scriptGates(
  take: GateTake | null,
  view: StudioView,
  facts: ScriptGateFacts,
): ScriptGates {
  const basic = basicGates(take, view);
  const withRunner = (gates: ScriptGates): ScriptGates =>
    facts.runnerChanged ? { ...gates, newTake: closed(facts.runnerChanged) } : gates;
  if (facts.locked) {
    const shut = closed(words.locked);
    return withRunner({
      ...basic,
      approve: shut,
      edit: shut,
      mark: shut,
      revise: shut,
      newTake: shut,
      resume: shut,
      discard: shut,
    });
  }
  if (view !== 'script') {
    const shut = closed(
      isBusyView(view)
        ? words.waitForStage
        : view === 'needs-voice'
          ? words.voiceFirst
          : PAST_THE_WORDS.has(view)
            ? words.alreadyApproved
            : words.notAtScript,
    );
    return withRunner({ ...basic, approve: shut, edit: shut, mark: shut, revise: shut });
  }
  return withRunner({
    ...basic,
    approve: approveGate(facts),
    edit: OPEN,
    mark: OPEN,
    revise: facts.marks > 0 ? OPEN : closed(words.markFirst),
  });
}

function approveGate(facts: ScriptGateFacts): Gate {
  if (facts.marks > 0) return closed(words.marksFirst);
  if (!facts.approvable) return closed(facts.cutsEnough ? words.cutsFirst : words.tooLong);
  const craftsOpening = facts.tier === 'crafted' || facts.tier === 'explainer';
  if (craftsOpening && !facts.openingConfirmed) return closed(words.openingFirst);
  return OPEN;
}

export interface FrameGates extends BasicGates {
  approveSketch: Gate;
  changeFrame: Gate;
  renderFinal: Gate;
}

export interface FrameGateFacts {
  locked: boolean;
  /** A frame change runs from this screen. */
  frameChanging: boolean;
  /** Blocking problems the take's sketch lists. */
  boardErrors: number;
  hasSketch: boolean;
  /** The draft shows the frames as they are now. */
  draftCurrent: boolean;
  runnerChanged?: string | null;
}

/** What the sketch board and the preview allow. */
export function frameGates(
  take: GateTake | null,
  view: StudioView,
  facts: FrameGateFacts,
): FrameGates {
  const basic = basicGates(take, view);
  const changing = facts.frameChanging || view === 'changing';
  const busy = isBusyView(view);
  if (facts.locked) {
    const shut = closed(words.locked);
    return {
      ...basic,
      stop: facts.frameChanging && !busy ? OPEN : basic.stop,
      approveSketch: shut,
      changeFrame: shut,
      renderFinal: shut,
      newTake: shut,
      resume: shut,
      discard: shut,
    };
  }
  const shutFor = (own: string): Gate =>
    closed(
      changing
        ? words.frameChanging
        : busy
          ? words.waitForStage
          : view === 'held'
            ? words.resumeFirst
            : own,
    );
  const atBoard = view === 'sketch-board' && !changing;
  const atPreview = view === 'preview' && !changing;
  let approveSketch = shutFor(words.notAtBoard);
  if (atBoard) {
    approveSketch =
      facts.boardErrors > 0
        ? closed(words.boardErrors(facts.boardErrors))
        : !facts.hasSketch
          ? closed(words.boardStale)
          : OPEN;
  }
  const renderFinal = atPreview
    ? facts.draftCurrent
      ? OPEN
      : closed(words.draftStale)
    : shutFor(words.notAtPreview);
  const stop = facts.frameChanging && !busy ? OPEN : basic.stop;
  const newTake = facts.runnerChanged
    ? closed(facts.runnerChanged)
    : changing
      ? closed(words.frameChanging)
      : basic.newTake;
  return {
    ...basic,
    stop,
    discard: changing ? closed(words.frameChanging) : basic.discard,
    newTake,
    approveSketch,
    changeFrame: atBoard || atPreview ? OPEN : shutFor(words.notAtFrames),
    renderFinal,
  };
}

/**
 * The take's sketch shows its frames as they are now. A take waiting at its board that the desk
 * can resume has a board that no longer matches its words or changes: Resume sketches it again.
 */
export function boardCurrent(
  take: { sketch?: object | null; resumable?: boolean | null } | null,
  view: StudioView,
): boolean {
  return !!take?.sketch && !(view === 'sketch-board' && take.resumable);
}

export const MOST_REASON_CHARS = 1000;

/** Why a new take can't be made from the sheet yet, or nothing once it can. */
export function newTakeBlock(
  reason: string,
  brief: { consent: { current: boolean }; blockers: string[] },
  locked: boolean,
): string {
  if (locked) return words.locked;
  if (reason === '') return words.reasonFirst;
  if (reason.length > MOST_REASON_CHARS) return words.reasonTooLong(MOST_REASON_CHARS);
  if (!brief.consent.current) return words.consentFirst;
  return brief.blockers.join(' ');
}

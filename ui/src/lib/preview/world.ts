// What the preview remembers while the page lives: the simulation the commands read and change.
import type {
  ChatTurn,
  ClassroomSlotView,
  FocusPolicy,
  FocusView,
  SlotSource,
} from '$lib/api/generated';
import { EventBus } from './bus';
import { courseOf, courses } from './seed';
import { readSwitches, type Switches } from './switches';

export interface Programme {
  subjectId: string;
  enabled: boolean;
  agent: string;
  model: string;
  customBin: string;
  sessionMinutes: number;
  focusPolicy: FocusPolicy;
  learningGoal: string;
  targetWeeklyMinutes: number;
  startLevel: string;
  targetLevel: string;
  completed: number;
}

export interface Slot {
  id: number;
  subjectId: string;
  hour: number;
  minute: number;
  weekdays: number[];
  enabled: boolean;
  durations: Record<string, number>;
  starts: Record<string, string>;
  source: SlotSource;
  owed: boolean;
}

export interface Sitting {
  sessionId: string;
  subjectId: string;
  kind: 'engineering' | 'language';
  /** The index of the right choice of each question, in order. */
  answers: number[];
  responses: Record<string, number | null>;
  revision: number;
  status: 'in_progress' | 'completed' | 'skipped';
  score: number | null;
  openedAt: string;
  title: string;
}

export interface World {
  switches: Switches;
  bus: EventBus;
  onboarded: boolean;
  escapePhrase: string;
  kiosk: string;
  model: string;
  agent: string;
  customBin: string;
  deepseekKey: boolean;
  paused: boolean;
  focus: FocusView | null;
  programmes: Map<string, Programme>;
  slots: Slot[];
  nextSlot: number;
  sittings: Map<string, Sitting>;
  nextSitting: number;
  chats: Map<string, ChatTurn[]>;
  exercises: Map<string, { draft: string | null; completed: boolean; reflection: string }>;
  log: { at: string; run: string | null; course: string | null; line: string }[];
}

export function slotView(world: World, slot: Slot, now = new Date()): ClassroomSlotView {
  const course = courseOf(slot.subjectId);
  const minutes = world.programmes.get(slot.subjectId)?.sessionMinutes ?? 45;
  const durations: Record<string, number> = {};
  for (const day of slot.weekdays) durations[String(day)] = slot.durations[String(day)] ?? minutes;
  return {
    id: slot.id,
    subject_id: slot.subjectId,
    durations,
    starts: slot.starts,
    label: course?.label ?? slot.subjectId,
    short_code: course?.short_code ?? '',
    kind: course?.kind ?? 'engineering',
    hour: slot.hour,
    minute: slot.minute,
    weekdays: [...slot.weekdays],
    enabled: slot.enabled,
    owed: slot.owed && slot.enabled && !world.paused,
    next_fire_at: nextFiring(slot, now),
    in_progress: [...world.sittings.values()].some(
      (sitting) => sitting.subjectId === slot.subjectId && sitting.status === 'in_progress',
    ),
    source: slot.source,
    occurrence_id: slot.owed ? occurrenceOf(slot, now) : null,
    disposition: slot.owed ? 'due' : null,
  };
}

export function occurrenceOf(slot: Slot, now = new Date()): string {
  const day = `${now.getFullYear()}${String(now.getMonth() + 1).padStart(2, '0')}${String(now.getDate()).padStart(2, '0')}`;
  return `preview-${slot.id}-${day}`;
}

function nextFiring(slot: Slot, now: Date): string {
  const pad = (value: number) => String(value).padStart(2, '0');
  for (let ahead = 0; ahead < 8; ahead += 1) {
    const at = new Date(now);
    at.setDate(at.getDate() + ahead);
    at.setHours(slot.hour, slot.minute, 0, 0);
    const weekday = ((at.getDay() + 6) % 7) + 1;
    if (slot.weekdays.includes(weekday) && at > now) {
      return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}T${pad(at.getHours())}:${pad(at.getMinutes())}:00`;
    }
  }
  return '';
}

/** The world a page starts with, from its address switches. */
/** A class not yet enrolled in, on the tutor it was given and with the desk's own defaults. */
export function newProgramme(
  subjectId: string,
  tutor: Pick<Programme, 'agent' | 'model' | 'customBin'>,
  sessionMinutes: number,
): Programme {
  return {
    subjectId,
    enabled: false,
    ...tutor,
    sessionMinutes,
    focusPolicy: 'advisory',
    learningGoal: '',
    targetWeeklyMinutes: 0,
    startLevel: 'A1',
    targetLevel: 'B1',
    completed: 0,
  };
}

export function createWorld(query: string): World {
  const switches = readSwitches(query);
  const programmes = new Map<string, Programme>();
  for (const course of courses) {
    programmes.set(
      course.id,
      newProgramme(
        course.id,
        { agent: switches.agent, model: switches.model, customBin: '' },
        course.kind === 'language' ? 30 : 45,
      ),
    );
  }
  const world: World = {
    switches,
    bus: new EventBus(),
    onboarded: !switches.setup,
    escapePhrase: '',
    kiosk: switches.kiosk,
    model: switches.model,
    agent: switches.agent,
    customBin: '',
    deepseekKey: switches.deepseekKey,
    paused: switches.paused,
    focus: null,
    programmes,
    slots: [],
    nextSlot: 1,
    sittings: new Map(),
    nextSitting: 1,
    chats: new Map(),
    exercises: new Map(),
    log: [],
  };
  const studyTime = (subjectId: string, owed: boolean) => {
    const programme = programmes.get(subjectId);
    if (!programme) return;
    programme.enabled = true;
    world.slots.push({
      id: world.nextSlot++,
      subjectId,
      hour: 7,
      minute: 30,
      weekdays: [1, 2, 3, 4, 5, 6],
      enabled: true,
      durations: {},
      starts: {},
      source: 'manual',
      owed,
    });
  };
  studyTime(switches.classId, switches.classDue);
  if (switches.program) studyTime(switches.program, switches.languageDue);
  return world;
}

/** Adds a line to the execution log, as the desk's own jobs do. */
export function note(
  world: World,
  line: string,
  run: string | null = null,
  course: string | null = null,
) {
  world.log.push({ at: new Date().toISOString(), run, course, line });
  world.bus.emit('gen:log', line);
}

export function changed(world: World, payload: unknown = null): void {
  world.bus.emit('classroom:state', payload);
}

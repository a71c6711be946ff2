import type { AlarmView, AppStateView, DashboardView, Readiness } from '$lib/api/generated';
import { countdownText, formatTime24, nextClass, plural, whenText } from '$lib/format';
import { isCutOff, isRinging } from '$lib/today/alarm';

export interface Status {
  word: string;
  tone: 'due' | 'warn' | 'ok' | 'muted';
  line: string;
}

export interface Tile {
  value: string;
  unit?: string;
  detail: string;
}

const status = (word: string, tone: Status['tone'], line: string) => ({ word, tone, line });

const activeClasses = (state: AppStateView) =>
  state.classroom_programs.filter((program) => program.enabled).length;

/** Before the setup nothing rings and no tutor is chosen, whatever the classes hold. */
const AWAITING_SETUP = 'Your classes wait for the setup.';

export function deskStatus(state: AppStateView, now: number): Status {
  if (!state.onboarded) return status('Not set up', 'muted', AWAITING_SETUP);
  if (state.alarm) return alarmStatus(state.alarm);
  if (state.focus?.locked) return status('In session', 'ok', 'A focused lesson holds the desk.');
  if (state.schedule_paused) {
    return status('Paused', 'muted', 'No appointments will fire until you resume.');
  }
  const next = nextClass(state, now);
  if (next) return status('On track', 'ok', `${next.label} ${countdownText(next, now)}.`);
  return activeClasses(state) > 0
    ? status('Clear', 'ok', 'Nothing due. Add a study time to keep the streak.')
    : status('Idle', 'muted', 'No active classes yet. Open the desk to enrol.');
}

function alarmStatus(alarm: AlarmView): Status {
  const { label, readiness, snoozed_until } = alarm;
  if (snoozed_until) {
    return status('Snoozed', 'warn', `${label} rings again at ${formatTime24(snoozed_until)}.`);
  }
  if (readiness === 'preparing') {
    const line = `${label} is due. The lesson is being written; the alarm rings when it is ready.`;
    return status('Preparing', 'warn', line);
  }
  if (readiness === 'unprepared') {
    return status('Due now', 'warn', `${label} is due. Its lesson is prepared shortly.`);
  }
  if (readiness === 'lesson_open') {
    return status('Due now', 'due', `${label} is due. Your paused lesson is waiting.`);
  }
  if (isCutOff(alarm)) {
    return status('Due now', 'due', `${label} is due. Starting prepares its lesson again.`);
  }
  return readiness === 'failed'
    ? status('Needs a retry', 'due', `${label} is due but its lesson could not be prepared.`)
    : status('Due now', 'due', `${label} is waiting. The alarm stops when you start.`);
}

export function alarmState(alarm: AlarmView): string {
  const { readiness, snoozed_until } = alarm;
  if (snoozed_until) return `until ${formatTime24(snoozed_until)}`;
  if (isCutOff(alarm)) return 'did not finish';
  const states: Record<Readiness, string> = {
    ready: 'ringing',
    preparing: 'preparing…',
    failed: 'failed',
    unprepared: 'not prepared yet',
    lesson_open: 'ringing',
  };
  return states[readiness];
}

export function alarmText(alarm: AlarmView): string {
  const { readiness, queued } = alarm;
  if (readiness === 'preparing') {
    return 'The tutor is writing the lesson. The alarm rings when it is ready.';
  }
  if (isCutOff(alarm)) return 'The desk closed while it prepared it. Starting prepares it again.';
  if (readiness === 'failed') return 'Preparation failed. Retry prepares it again.';
  if (readiness === 'unprepared')
    return 'Preparing starts shortly. Starting now prepares it at once.';
  if (readiness === 'lesson_open') return 'Your paused lesson is waiting. Starting resumes it.';
  if (queued === 0) return 'Only starting the lesson ends this.';
  return `${plural(queued, 'more appointment is', 'more appointments are')} waiting behind it.`;
}

/** Why the desk cannot be quit, or null when it can. */
export function quitObstacle({ alarm, focus }: AppStateView): string | null {
  if (alarm && isRinging(alarm)) return 'The alarm is ringing';
  return focus?.locked ? 'A focused session holds the desk' : null;
}

/** The state also lists what was missed on earlier days, which is no part of today. */
export function appointmentsOn({ appointments }: AppStateView, today: string | undefined) {
  return appointments.filter(
    (each) => each.disposition !== 'missed' || today === undefined || each.local_date >= today,
  );
}

export function nextClassTile(state: AppStateView, now: number): Tile {
  if (!state.onboarded) return { value: 'None', detail: 'waits for the setup' };
  if (state.schedule_paused) return { value: 'Paused', detail: 'resume to schedule' };
  const next = nextClass(state, now);
  if (!next) {
    // A paused class keeps its study times, which ring again once it is on.
    const detail = state.classroom_slots.length ? 'no study time ahead' : 'no study times set';
    return { value: 'None', detail };
  }
  return { value: next.label, detail: `${whenText(next, now)} · ${countdownText(next, now)}` };
}

/** The lessons completed on the study day, those of its appointments and those begun at will. */
export function lessonsDoneToday(dashboard: DashboardView | null): number {
  return dashboard?.activity.find((day) => day.date === dashboard.today)?.completed ?? 0;
}

/**
 * Lessons done at will use up no appointment: the desk still rings at the next one, and says so
 * rather than counting them as lessons still ahead.
 */
export function todayTile(
  appointments: { disposition: string; local_time: string }[],
  lessonsToday = 0,
): Tile {
  const inState = (disposition: string) =>
    appointments.filter((each) => each.disposition === disposition);
  const count = (disposition: string) => inState(disposition).length;
  const tile = (detail: string) => ({
    value: String(count('completed')),
    unit: `/${appointments.length}`,
    detail,
  });
  const early = lessonsToday - count('completed');
  if (count('due') > 0) return tile(`${count('due')} due`);
  const next = inState('scheduled')[0];
  if (next && early > 0) return tile(`${early} done early · still rings ${next.local_time}`);
  if (next) return tile(`${count('scheduled')} ahead`);
  // A lesson that took its appointment is open still: the day is not done while it is.
  if (count('started') > 0) return tile(`${count('started')} in progress`);
  return tile(appointments.length > 0 ? 'all done' : 'nothing scheduled');
}

export function streakTile(dashboard: DashboardView | null): Tile {
  const week = dashboard?.activity.slice(-7) ?? [];
  const lessons = week.reduce((sum, day) => sum + day.completed, 0);
  const streak = dashboard?.streak ?? 0;
  return {
    value: String(streak),
    unit: streak === 1 ? ' day' : ' days',
    detail: `${plural(lessons, 'session')} this week`,
  };
}

/** The desk names no tutor before the setup, where the learner chooses one. */
export function tutorTile(state: AppStateView): Tile {
  const classes = plural(activeClasses(state), 'active class', 'active classes');
  if (!state.agent) return { value: 'Not chosen', detail: `the tutor you choose at the setup` };
  return { value: state.agent, detail: `${state.model || 'runner default'} · ${classes}` };
}

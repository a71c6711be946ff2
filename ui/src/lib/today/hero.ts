import type { ActiveClassroomSessionView } from '$lib/api/generated';
import {
  clamp,
  dateFormat,
  displayLocale,
  formatDay,
  formatTime24,
  plural,
  whenText,
  type NextClass,
} from '$lib/format';
import { savedLesson } from './saved-sessions';
import type { Agenda } from './agenda';

const DAY_MS = 86_400_000;
const RING_STEPS = 720;

export function greeting(now: number): string {
  const date = new Date(now);
  const day = dateFormat({ weekday: 'long', month: 'short', day: 'numeric' }).format(date);
  return `${salute(date.getHours()).toUpperCase()} · ${day}`;
}

function salute(hour: number): string {
  if (hour < 5) return 'Late night';
  if (hour < 12) return 'Good morning';
  return hour < 18 ? 'Good afternoon' : 'Good evening';
}

export function headline({ sessions, due }: Agenda, next: NextClass | null, now: number) {
  if (sessions[0]) return { title: 'Your desk is waiting', line: sessions[0].title };
  if (due.length > 0) {
    const count = plural(due.length, 'class appointment is', 'class appointments are');
    return { title: 'Time for your next class', line: `${count} due now.` };
  }
  if (next)
    return { title: 'Next class on the way', line: `${next.label} · ${whenText(next, now)}.` };
  return {
    title: 'Make room for learning',
    line: 'Your class schedules bring the next session here.',
  };
}

/**
 * What the ring says to a screen reader: the time left and when the class starts, as "German in
 * 1 hour 20 minutes, today at 09:30", or "German is due now".
 */
export function ringLabel(next: NextClass | null, now: number): string {
  if (!next) return 'No upcoming class';
  if (next.due) return `${next.label} is due now`;
  const starts = `${formatDay(next.at, now, displayLocale())} at ${formatTime24(next.at)}`;
  return `${next.label} in ${timeLeft(next.at - now)}, ${starts}`;
}

/** A wait in the two largest of days, hours and minutes, as a sentence says it. */
function timeLeft(ms: number): string {
  const minutes = Math.floor(ms / 60_000);
  if (minutes < 1) return 'under a minute';
  const [days, hours] = [Math.floor(minutes / 1440), Math.floor(minutes / 60) % 24];
  const parts =
    days > 0
      ? [plural(days, 'day'), hours > 0 && plural(hours, 'hour')]
      : [hours > 0 && plural(hours, 'hour'), minutes % 60 > 0 && plural(minutes % 60, 'minute')];
  return parts.filter(Boolean).join(' ');
}

/** The ring fills over the last day before the class. */
export function ringValue(next: NextClass | null, now: number): number {
  if (!next) return 0;
  if (next.due) return 1;
  // In steps: a value that moved every second would keep the arc's easing running all day.
  return clamp(1 - Math.round(((next.at - now) / DAY_MS) * RING_STEPS) / RING_STEPS, 0, 1);
}

/**
 * The hero's button for the first saved session, as its row among the saved sessions says it. A
 * lesson that the tutor is writing right now is neither retried nor resumed: it says so, as the
 * preparation card above it does.
 */
export function continueCaption(
  session: ActiveClassroomSessionView,
  preparing: string | undefined,
) {
  const { action } = savedLesson(session, preparing);
  return action ? `${action} ${session.label}` : `Preparing ${session.label}…`;
}

import type { AlarmView, Readiness } from '$lib/api/generated';
import { formatTime24, plural, shorten } from '$lib/format';

export const SNOOZE_MINUTES = [5, 10, 15];

const MAX_FAILURE_CHARS = 160;

const STATE_LINES: Record<Readiness, string> = {
  ready: 'STUDY ALARM · RINGING',
  preparing: 'STUDY TIME · LESSON PREPARING',
  failed: 'STUDY TIME · PREPARATION FAILED',
  unprepared: 'STUDY TIME · LESSON NOT PREPARED YET',
  lesson_open: 'STUDY ALARM · YOUR PAUSED LESSON IS WAITING',
};

/** A written lesson rings, whether it waits to be started or, paused, to be resumed. */
export function isRinging(alarm: AlarmView): boolean {
  const written = alarm.readiness === 'ready' || alarm.readiness === 'lesson_open';
  return written && !alarm.snoozed_until;
}

export function startLabel({ readiness, label }: AlarmView): string {
  return `${readiness === 'failed' ? 'Retry' : 'Start'} ${label}`;
}

export function alarmTexts(alarm: AlarmView) {
  const { label, queued, readiness, snoozed_until } = alarm;
  const others = queued > 0 ? `, and ${plural(queued, 'more is', 'more are')} waiting` : '';
  return {
    state: snoozed_until
      ? `SNOOZED · RINGS AGAIN AT ${formatTime24(snoozed_until)}`
      : STATE_LINES[readiness],
    headline: `${label} is due${others}.`,
    text: explanation(alarm),
  };
}

function explanation({ readiness, error }: AlarmView): string {
  if (readiness === 'preparing') {
    return 'Your tutor is still preparing the lesson, so the alarm is holding. It rings the moment the lesson is ready, and starting then is immediate.';
  }
  if (readiness === 'ready') {
    return 'The alarm stops when you start the lesson. You can break the glass once you are in it, but not before.';
  }
  if (readiness === 'unprepared') {
    return 'The desk starts preparing the lesson shortly, and the alarm rings the moment it is ready. Starting now prepares it at once.';
  }
  if (readiness === 'lesson_open') {
    return 'You paused a lesson of this class, and starting the class resumes it. The alarm stops when you do.';
  }
  const reason = error ? `: ${shorten(error, MAX_FAILURE_CHARS).replace(/\.$/, '')}` : '';
  return `The tutor could not prepare this lesson${reason}. Retry prepares it again; the alarm rings once it is ready.`;
}

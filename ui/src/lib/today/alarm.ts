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

/** Whether the lesson waits because the desk closed while it prepared it, which no tutor failed. */
export function isCutOff({ readiness, failure }: AlarmView): boolean {
  return readiness === 'failed' && failure === 'quits';
}

export function startLabel(alarm: AlarmView): string {
  const retries = alarm.readiness === 'failed' && !isCutOff(alarm);
  return `${retries ? 'Retry' : 'Start'} ${alarm.label}`;
}

export function alarmTexts(alarm: AlarmView) {
  const { label, queued, readiness, snoozed_until } = alarm;
  const others = queued > 0 ? `, and ${plural(queued, 'more is', 'more are')} waiting` : '';
  return {
    state: snoozed_until
      ? `SNOOZED · RINGS AGAIN AT ${formatTime24(snoozed_until)}`
      : isCutOff(alarm)
        ? 'STUDY TIME · PREPARATION DID NOT FINISH'
        : STATE_LINES[readiness],
    headline: `${label} is due${others}.`,
    text: explanation(alarm),
  };
}

function explanation(alarm: AlarmView): string {
  const { readiness, error, failure } = alarm;
  if (readiness === 'preparing') {
    return 'Your tutor is still preparing the lesson, so the alarm is holding. It rings the moment the lesson is ready, and starting then is immediate.';
  }
  if (readiness === 'ready') {
    return 'The alarm stops when you start the lesson. You can use the escape hatch once you are in it, but not before.';
  }
  if (readiness === 'unprepared') {
    return 'The desk starts preparing the lesson shortly, and the alarm rings the moment it is ready. Starting now prepares it at once.';
  }
  if (readiness === 'lesson_open') {
    return 'You paused a lesson of this class, and starting the class resumes it. The alarm stops when you do.';
  }
  // The desk's own words, which count the quits.
  if (isCutOff(alarm) && error) return `${error} The alarm rings once it is ready.`;
  const reason = error ? `: ${shorten(error, MAX_FAILURE_CHARS).replace(/\.$/, '')}` : '';
  if (failure === 'planning') {
    return `No lesson could be planned${reason}. Retry plans it again; the alarm rings once it is ready.`;
  }
  return `The tutor could not prepare this lesson${reason}. Retry prepares it again; the alarm rings once it is ready.`;
}

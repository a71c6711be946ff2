import type { AvailabilityWindowInput } from '$lib/api/generated';
import { timeText, type TimeOfDay } from './study-times';

/** Hours in which the learner is free. */
export interface FreeWindow {
  weekdays: number[];
  start: TimeOfDay;
  end: TimeOfDay;
}

export const weekdayMornings = (): FreeWindow => ({
  weekdays: [1, 2, 3, 4, 5],
  start: { hour: 7, minute: 0 },
  end: { hour: 8, minute: 0 },
});

export const weekendMornings = (): FreeWindow => ({
  weekdays: [6, 7],
  start: { hour: 10, minute: 0 },
  end: { hour: 11, minute: 30 },
});

export const endsAfterStart = ({ start, end }: FreeWindow) => timeText(start) < timeText(end);

export const isUsable = (free: FreeWindow) => free.weekdays.length > 0 && endsAfterStart(free);

export function windowInput({ weekdays, start, end }: FreeWindow): AvailabilityWindowInput {
  return {
    weekdays: [...weekdays],
    start_hour: start.hour,
    start_minute: start.minute,
    end_hour: end.hour,
    end_minute: end.minute,
  };
}

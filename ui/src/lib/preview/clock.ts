const pad = (value: number) => String(value).padStart(2, '0');

/** A study date, "YYYY-MM-DD" in local time. */
export function localDate(at: Date = new Date()): string {
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

export function daysAgo(days: number, from: Date = new Date()): Date {
  const at = new Date(from);
  at.setDate(at.getDate() - days);
  return at;
}

/** ISO weekday, 1 for Monday to 7 for Sunday. */
export function isoWeekday(at: Date = new Date()): number {
  return ((at.getDay() + 6) % 7) + 1;
}

export function clockText(hour: number, minute: number): string {
  return `${pad(hour)}:${pad(minute)}`;
}

/** A local date-time text as the desk writes it: "%Y-%m-%dT%H:%M:%S". */
export function localDateTime(at: Date): string {
  return `${localDate(at)}T${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`;
}

export function instant(at: Date = new Date()): string {
  return at.toISOString().replace(/\.\d{3}Z$/, 'Z');
}

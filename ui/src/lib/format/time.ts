import { isKnown, oneDecimal, twoDigits, UNKNOWN, type Figure } from './numbers';

/** An instant as text, as epoch milliseconds or as a date. */
export type Moment = string | number | Date;

const DAY_MS = 86_400_000;

export function formatClock(seconds: Figure): string {
  if (!isKnown(seconds) || seconds < 0) return UNKNOWN;
  const whole = Math.round(seconds);
  return `${Math.floor(whole / 60)}:${twoDigits(whole % 60)}`;
}

export function formatClockFloor(seconds: Figure): string {
  return isKnown(seconds) ? formatClock(Math.floor(seconds)) : UNKNOWN;
}

export function formatSeconds(seconds: Figure): string {
  return isKnown(seconds) ? `${oneDecimal(seconds)} s` : UNKNOWN;
}

export function formatSpan(seconds: Figure): string {
  if (!isKnown(seconds) || seconds < 60) return 'under a minute';
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min`;
  const hours = `${Math.floor(minutes / 60)} h`;
  return minutes % 60 === 0 ? hours : `${hours} ${minutes % 60} min`;
}

export function formatTime24(moment: Moment): string {
  const date = new Date(moment);
  if (Number.isNaN(date.getTime())) return '';
  return `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}

export function formatTimeWithSeconds(moment: Moment): string {
  const time = formatTime24(moment);
  return time && `${time}:${twoDigits(new Date(moment).getSeconds())}`;
}

/** "Sat 26 Dec", in the order of the learner's locale. */
export function formatShortDate(moment: Moment): string {
  const date = new Date(moment);
  if (Number.isNaN(date.getTime())) return '';
  return dateFormat({ weekday: 'short', month: 'short', day: 'numeric' }).format(date);
}

/** "today", "tomorrow" or the short weekday name. */
export function formatDay(moment: Moment, reference: Moment, locale = 'en-GB'): string {
  const date = new Date(moment);
  const daysAhead = calendarDay(date) - calendarDay(new Date(reference));
  if (daysAhead === 0) return 'today';
  if (daysAhead === 1) return 'tomorrow';
  return dateFormat({ weekday: 'short' }, locale).format(date);
}

export function formatDayTime(moment: Moment, reference: Moment = Date.now()): string {
  const time = formatTime24(moment);
  return time && `${formatDay(moment, reference)} ${time}`;
}

/** A study date ("YYYY-MM-DD") at local noon, where no clock change can move it to another day. */
export function studyDate(date: string): Date {
  return new Date(`${date}T12:00:00`);
}

let knownLocale: { language: string; locale: string } | undefined;

/** The learner's locale. A web view started without one reports "C", which `Intl` refuses. */
export function displayLocale(): string {
  const { language } = navigator;
  if (knownLocale?.language !== language) {
    knownLocale = { language, locale: supportedLocale(language) };
  }
  return knownLocale.locale;
}

function supportedLocale(language: string): string {
  try {
    return Intl.DateTimeFormat.supportedLocalesOf(language)[0] ?? 'en-GB';
  } catch {
    return 'en-GB';
  }
}

const dateFormats = new Map<string, Intl.DateTimeFormat>();

/** Dates and times as `options` write them. A format takes long to make, so each is made once. */
export function dateFormat(
  options: Intl.DateTimeFormatOptions,
  locale = displayLocale(),
): Intl.DateTimeFormat {
  const key = `${locale} ${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (!format) dateFormats.set(key, (format = new Intl.DateTimeFormat(locale, options)));
  return format;
}

/** Counts local dates, so that a day of 23 or 25 hours is still one day. */
function calendarDay(date: Date): number {
  return Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / DAY_MS;
}

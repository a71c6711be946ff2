// Started by the main window before its modules load. The first date format that a page makes
// loads the engine's calendar and time-zone data, which takes a while, and the page's process keeps
// that data for all its threads: made here, beside the modules, the Today screen's own formats are
// ready sooner.
function displayLocale() {
  // WebKit may name the language "C", which is no locale.
  try {
    return Intl.DateTimeFormat.supportedLocalesOf(navigator.language)[0] ?? 'en-GB';
  } catch {
    return 'en-GB';
  }
}

new Intl.DateTimeFormat(displayLocale(), {
  weekday: 'long',
  month: 'short',
  day: 'numeric',
}).format();
close();

// Started by the main window before its modules load. The first date format that a page makes
// loads the engine's calendar and time-zone data, which takes a while, and the page's process keeps
// that data for all its threads: made here, beside the modules, the Today screen's own formats are
// ready sooner.
const [locale = 'en-GB'] = Intl.DateTimeFormat.supportedLocalesOf(navigator.language);
new Intl.DateTimeFormat(locale, { weekday: 'long', month: 'short', day: 'numeric' }).format();
close();

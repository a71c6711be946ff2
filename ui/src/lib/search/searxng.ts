import type { Reply } from '$lib/api';
import { trimAsDesk } from '$lib/format';

export type Status = Reply<'searxng_status'>;
export type Steps = Reply<'searxng_install'>;

/** Where the instance stands, as one line. */
export function engineLine(status: Status): string {
  const { url, home, version, shared_with_orvane: shared } = status;
  if (status.running) {
    return [`answering at ${url}`, version, shared && "Orvane's install, shared"]
      .filter(Boolean)
      .join(' · ');
  }
  if (!status.local) {
    return `${url} is not this machine; the desk can only install and start an instance on its own address.`;
  }
  if (!status.installed) return 'not installed on this machine.';
  const sharing = shared ? " (Orvane's install, shared)" : '';
  const json = status.json_enabled ? '' : ' · the JSON API is off in its settings.yml';
  return `installed at ${home}${sharing}${json}, not running`;
}

/** Which Python an install would use. */
export function pythonAdvice({ has_uv, python, python_version, python_too_new }: Status): string {
  if (has_uv) return 'uv is here, so it fetches its own Python 3.12 and takes about a minute.';
  if (!python)
    return 'No Python 3.10 or later was found. Install uv and it fetches its own Python 3.12:';
  const remark = python_too_new
    ? ' is newer than SearXNG pins for; it is tried anyway, and uv would be surer'
    : '; installing uv would make it faster';
  return `Python ${python_version} at ${python}${remark}.`;
}

/**
 * The address as the desk stores it, which the field's mark compares: trimmed, its scheme in
 * lower case, without the slashes that end it, and `fallback` (the desk's default) where blank.
 * It mirrors the desk's own reading of a SearXNG address, which a browser test holds it to.
 */
export function storedAddress(typed: string, fallback: string): string {
  const base = trimAsDesk(typed).replace(/\/+$/, '');
  if (!base) return fallback;
  const scheme = base.indexOf('://');
  return scheme < 0 ? base : base.slice(0, scheme).toLowerCase() + base.slice(scheme);
}

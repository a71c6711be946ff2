import type { Provider, SearchSettingsView } from '$lib/api/generated';
import type { BadgeTone, LampTone } from '$lib/controls';

export const PROVIDER_NAMES: Record<Provider, string> = {
  searxng: 'SearXNG',
  brave: 'Brave Search',
  tavily: 'Tavily',
  none: 'Off',
};

interface SearchState {
  word: string;
  lamp: LampTone;
  badge: BadgeTone;
}

/**
 * An engine that is set up counts as working only once a search through it came back: a key can
 * be set and still be refused. `verdict` is how the last test search of these settings ended.
 */
export function searchState(
  settings: SearchSettingsView | undefined,
  verdict: boolean | null,
): SearchState {
  if (!settings) return { word: '…', lamp: 'idle', badge: 'muted' };
  if (settings.provider === 'none') return { word: 'off', lamp: 'idle', badge: 'muted' };
  if (!settings.available) return { word: 'setup needed', lamp: 'warn', badge: 'amber' };
  if (verdict === true) return { word: 'working', lamp: 'ok', badge: 'teal' };
  if (verdict === false) return { word: 'search failed', lamp: 'err', badge: 'red' };
  return { word: 'not tried yet', lamp: 'warn', badge: 'amber' };
}

export function hostName(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, '');
  } catch {
    return url;
  }
}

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

export function searchState(settings: SearchSettingsView | undefined): SearchState {
  if (!settings) return { word: '…', lamp: 'idle', badge: 'muted' };
  if (settings.provider === 'none') return { word: 'off', lamp: 'idle', badge: 'muted' };
  if (settings.available) return { word: 'working', lamp: 'ok', badge: 'teal' };
  return { word: 'setup needed', lamp: 'warn', badge: 'amber' };
}

export function hostName(url: string): string {
  try {
    return new URL(url).hostname.replace(/^www\./, '');
  } catch {
    return url;
  }
}

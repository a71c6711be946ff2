// Web search settings held in memory, with the desk's sentences, and a SearXNG that is pretended.
import type { Provider, SearchSettingsView, SearxngStatus, Step } from '$lib/api/generated';
import type { Area } from './handlers';
import { pause, refuse } from './refuse';
import type { World } from './world';

const DEFAULT_URL = 'http://127.0.0.1:8899';
const PROVIDERS: Provider[] = ['none', 'searxng', 'brave', 'tavily'];

export async function steps(names: string[], output = ''): Promise<Step[]> {
  const done: Step[] = [];
  for (const step of names) {
    await pause(450 + Math.round(Math.random() * 450));
    done.push({ step, ok: true, output });
  }
  return done;
}

export function searchArea(world: World) {
  let provider: Provider = 'none';
  let url = '';
  const keys = { brave: false, tavily: false };
  let installed = world.switches.searxngInstalled || world.switches.searxngRunning;
  let running = world.switches.searxngRunning;
  const settings = (): SearchSettingsView => {
    const why = {
      none: 'Web search is off.',
      searxng: running ? 'SearXNG is answering.' : 'SearXNG is not running.',
      brave: keys.brave ? 'A Brave Search key is set.' : 'No Brave Search key is set.',
      tavily: keys.tavily ? 'A Tavily key is set.' : 'No Tavily key is set.',
    }[provider];
    const available =
      provider === 'searxng'
        ? running
        : provider === 'brave'
          ? keys.brave
          : provider === 'tavily'
            ? keys.tavily
            : false;
    return {
      provider,
      searxng_url: url || DEFAULT_URL,
      default_searxng_url: DEFAULT_URL,
      brave_key_set: keys.brave,
      tavily_key_set: keys.tavily,
      available,
      why,
    };
  };
  const status = (): SearxngStatus => ({
    installed,
    running,
    url: url || DEFAULT_URL,
    local: true,
    home: '~/.local/share/vellacord-reva/searxng',
    shared_with_orvane: false,
    pid: running ? 4242 : null,
    json_enabled: installed,
    has_uv: true,
    has_git: true,
    python: '/usr/bin/python3',
    python_version: '3.12.8',
    python_too_new: false,
    python_install: null,
    can_install: true,
    version: installed ? '2026.12.1' : null,
    log_tail: running ? 'listening on 127.0.0.1:8899' : '',
  });
  return {
    get_search_settings: () => settings(),
    set_search_settings: ({ provider: chosen, searxngUrl }) => {
      if (!PROVIDERS.includes(chosen as Provider)) refuse(`unknown search provider: ${chosen}`);
      provider = chosen as Provider;
      url = searxngUrl.trim();
      return settings();
    },
    set_search_key: ({ provider: chosen, value }) => {
      if (chosen !== 'brave' && chosen !== 'tavily') refuse(`unknown search provider: ${chosen}`);
      keys[chosen] = value.trim() !== '';
      return settings();
    },
    test_search: ({ query }) => {
      if (provider === 'none') refuse('Web search is off.');
      if (provider === 'brave' && !keys.brave) refuse('No Brave Search key is set.');
      if (provider === 'tavily' && !keys.tavily) refuse('No Tavily key is set.');
      if (provider === 'searxng' && !running)
        refuse(`SearXNG could not be reached at ${url || DEFAULT_URL}`);
      return [
        {
          title: `${query}: an overview`,
          url: 'https://example.org/overview',
          snippet: 'A sample result of the browser preview.',
          engine: provider,
        },
        {
          title: `${query} in practice`,
          url: 'https://example.org/practice',
          snippet: 'A second sample result; nothing was searched.',
          engine: provider,
        },
      ];
    },
    searxng_status: () => status(),
    searxng_install: async () => {
      const done = await steps([
        'Finding Python',
        'Fetching SearXNG',
        'Installing its packages',
        'SearXNG ready',
      ]);
      installed = true;
      world.bus.emit('searxng:steps', done);
      return done;
    },
    searxng_start: async () => {
      if (!installed) refuse('SearXNG did not start: it is not installed.');
      await pause(600);
      running = true;
      return status();
    },
    searxng_stop: () => {
      running = false;
      return status();
    },
    install_uv: () => steps(['Finding uv', 'uv is already here'], '~/.local/bin/uv'),
  } satisfies Area;
}

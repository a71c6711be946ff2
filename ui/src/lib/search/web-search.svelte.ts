import { SvelteMap } from 'svelte/reactivity';
import { call } from '$lib/api';
import type { Provider, SearchResult, SearchSettingsView } from '$lib/api/generated';
import { Action, keepTyped, Reading } from '$lib/state';
import { storedAddress, type Status, type Steps } from './searxng';

/** How the last test search of each set of settings ended, for as long as the window is open. */
const verdicts = new SvelteMap<string, boolean>();

const settingsKey = (settings: SearchSettingsView | undefined) =>
  settings
    ? JSON.stringify([
        settings.provider,
        settings.searxng_url,
        settings.brave_key_set,
        settings.tavily_key_set,
      ])
    : '';

/** The search settings, the SearXNG of this machine, and what the learner does with them. */
export class WebSearch {
  settings = $state.raw<SearchSettingsView>();
  /** The address field, which may differ from the saved address. */
  address = $state('');
  /**
   * The key fields, each its provider's own: a key typed and not saved waits there while another
   * provider is chosen, as the address does, and is never sent to another provider.
   */
  keys = $state({ brave: '', tavily: '' });
  results = $state.raw<SearchResult[] | null>(null);
  /** Whether a search through these settings came back, or null before one was tried. */
  verdict = $state<boolean | null>(null);
  steps = $state.raw<Steps>([]);
  readonly engine = new Reading<Status>();
  readonly action = new Action();
  /** Apart from `action`: it takes minutes, and the rest of the card stays usable. */
  readonly installation = new Action();

  get provider(): Provider {
    return this.settings?.provider ?? 'none';
  }

  /** Whether the address field, read as the desk would store it, differs from the stored one. */
  get addressUnsaved(): boolean {
    const { settings } = this;
    if (!settings) return false;
    return storedAddress(this.address, settings.default_searxng_url) !== settings.searxng_url;
  }

  get engineBusy(): boolean {
    return this.action.busy || this.installation.busy;
  }

  get error(): string {
    return this.action.error || this.installation.error;
  }

  /** The settings as the desk stores them; an address being typed stays as it is typed. */
  async load(): Promise<void> {
    const basis = this.settings?.searxng_url ?? '';
    await this.#run('load', async () => this.#take(await call('get_search_settings'), basis));
  }

  /** Another provider, with the address the desk stores: one typed and not saved stays so. */
  async choose(provider: Provider): Promise<void> {
    const { settings } = this;
    if (!settings || provider === settings.provider) return;
    await this.#run('provider', async () => {
      this.results = null;
      const searxngUrl = settings.searxng_url;
      await this.#take(await call('set_search_settings', { provider, searxngUrl }), searxngUrl);
    });
  }

  typeAddress(text: string): void {
    this.address = text;
  }

  async saveAddress(): Promise<void> {
    const { provider, address: searxngUrl } = this;
    await this.#run('url', async () =>
      this.#take(await call('set_search_settings', { provider, searxngUrl }), searxngUrl),
    );
  }

  /** A blank value clears the key. */
  saveKey(value: string): Promise<boolean> {
    return this.#run('key', async () => {
      this.#settle(await call('set_search_key', { provider: this.provider, value }), true);
    });
  }

  async test(query: string): Promise<void> {
    const tried = settingsKey(this.settings);
    const passed = await this.#run('test', async () => {
      this.results = null;
      this.results = await call('test_search', { query });
    });
    verdicts.set(tried, passed);
    if (tried === settingsKey(this.settings)) this.verdict = passed;
  }

  async install(): Promise<void> {
    this.action.error = '';
    await this.installation.run(async () => {
      this.steps = [];
      this.steps = await call('searxng_install');
      this.settings = await call('get_search_settings');
      await this.#readEngine();
    });
  }

  async installUv(): Promise<void> {
    await this.#run('uv', async () => {
      this.steps = [];
      this.steps = await call('install_uv');
      await this.#readEngine();
    });
  }

  async turn(way: 'start' | 'stop'): Promise<void> {
    await this.#run(way, async () => {
      this.engine.set(await call(`searxng_${way}`));
      this.settings = await call('get_search_settings');
    });
  }

  #run(name: string, work: () => Promise<void>): Promise<boolean> {
    this.installation.error = '';
    return this.action.run(work, name);
  }

  /** `basis` is the address the call sent: a field that no longer shows it keeps what is typed. */
  async #take(settings: SearchSettingsView, basis: string): Promise<void> {
    this.#settle(settings, false);
    this.address = keepTyped(this.address, basis, settings.searxng_url);
    await this.#readEngine();
  }

  /** New settings, with what is known of them. A new key has not been tried. */
  #settle(settings: SearchSettingsView, newKey: boolean): void {
    if (newKey) verdicts.delete(settingsKey(settings));
    this.settings = settings;
    this.verdict = verdicts.get(settingsKey(settings)) ?? null;
  }

  async #readEngine(): Promise<void> {
    if (this.provider === 'searxng') await this.engine.load(() => call('searxng_status'));
  }
}

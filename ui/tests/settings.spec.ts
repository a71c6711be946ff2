import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator } from '@playwright/test';
import {
  expect,
  expectAccessible,
  marksUnheard,
  noteLiveRegions,
  regionNoted,
  openSettings,
  placeNamed,
  pong,
  SMALLEST_WINDOW,
  test,
  Tutor,
} from './support';

test('SearXNG is pointed at an instance and tried', async ({ page, desk, service }) => {
  const hit = {
    title: 'Redirections',
    url: 'https://www.gnu.org/bash',
    content: 'Input and output may be redirected.',
  };
  desk.sandbox.env.VELLACORD_GITHUB_ORIGIN = service.origin;
  service.on('/healthz', () => ({}));
  service.on('/search', () => ({ results: [{ ...hit, engine: 'wikipedia' }] }));
  await desk.call('set_search_settings', { provider: 'none', searxngUrl: 'http://127.0.0.1:9' });
  await openSettings(page, desk, 'Web search');
  await expect(page.getByRole('radio', { name: /^Off/ })).toBeChecked();
  await page.getByRole('radio', { name: 'SearXNG' }).click();
  const engine = page.getByRole('region', { name: 'SearXNG on this machine' });
  await expect(engine).toContainText('not installed on this machine.');
  await expect(page.getByRole('button', { name: 'search', exact: true })).toBeDisabled();
  await page.getByLabel('TRY A SEARCH').press('Enter');
  await expect(page.getByRole('alert')).toContainText('SearXNG');
  await engine.getByRole('button', { name: 'Install uv for me' }).click();
  await expect(engine.getByRole('img', { name: 'failed' })).toBeVisible();
  await expectAccessible(page);

  await page.getByLabel('ADDRESS').fill(service.origin);
  await page.getByLabel('ADDRESS').press('Enter');
  await expect(engine).toContainText(`answering at ${service.origin}`);
  await page.getByRole('button', { name: 'search', exact: true }).click();
  await expect(page.getByRole('list', { name: 'Search results' })).toHaveText(
    /01\s*Redirections\s*gnu\.org · via wikipedia/,
  );
  await expectAccessible(page);
});

test('a SearXNG address edited around its masked password keeps it, and results show it masked', async ({
  page,
  desk,
  service,
  keyring,
}) => {
  void keyring;
  const password = 'Kq7-vault-Zt9';
  service.on('/healthz', () => ({}));
  service.on('/search', () => ({
    results: [{ title: `learner:${password}`, url: 'https://example.org/', content: password }],
  }));
  const at = (host: string, secret: string) =>
    service.origin.replace('//127.0.0.1', `//learner:${secret}@${host}`);
  await desk.call('set_search_settings', {
    provider: 'searxng',
    searxngUrl: at('127.0.0.1', password),
  });
  await openSettings(page, desk, 'Web search');
  const address = page.getByLabel('ADDRESS');
  await expect(address).toHaveValue(at('127.0.0.1', '***'));
  await address.fill(at('localhost', '***'));
  await address.press('Enter');
  await expect(page.getByText('address not saved yet')).toBeHidden();
  expect((await desk.call('get_search_settings')).searxng_url).toBe(at('localhost', '***'));

  await page.getByRole('button', { name: 'search', exact: true }).click();
  const results = page.getByRole('list', { name: 'Search results' });
  await expect(results).toContainText('learner:***');
  await expect(results).not.toContainText(password);
  const login = Buffer.from(`learner:${password}`).toString('base64');
  expect(service.asked.at(-1)?.headers.authorization).toBe(`Basic ${login}`);

  // Where the desk holds no password for the mask to stand for, the field asks for one.
  await address.fill(service.origin);
  await address.press('Enter');
  await expect(page.getByText('address not saved yet')).toBeHidden();
  await address.fill(at('127.0.0.1', '***'));
  await address.press('Enter');
  await expect(page.getByRole('alert')).toContainText('write the password itself');
  await expect(page.getByText('address not saved yet')).toBeVisible();
});

test('a SearXNG address not saved holds the page, and one typed while the last saves stays', async ({
  page,
  desk,
}) => {
  const stored = 'http://127.0.0.1:9';
  await desk.call('set_search_settings', { provider: 'searxng', searxngUrl: stored });
  await openSettings(page, desk, 'Web search');
  const address = page.getByLabel('ADDRESS');
  const mark = page.getByText('address not saved yet');
  await expect(address).toHaveValue(stored);
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await address.fill('http://127.0.0.1:8');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
  await address.fill(stored);
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  await address.fill('http://127.0.0.1:8');
  const answer = desk.hold('set_search_settings', { answers: true });
  await address.press('Enter');
  await expect(page.getByRole('button', { name: 'saving…' })).toBeVisible();
  await address.fill('http://127.0.0.1:7');
  answer();
  await expect(page.getByRole('button', { name: 'save', exact: true })).toBeVisible();
  expect((await desk.call('get_search_settings')).searxng_url).toBe('http://127.0.0.1:8');
  await expect(address).toHaveValue('http://127.0.0.1:7');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');
});

test('the SearXNG address is marked as the desk stores it, and a provider chosen sends none typed', async ({
  page,
  desk,
}) => {
  await desk.call('set_search_settings', { provider: 'searxng', searxngUrl: 'http://127.0.0.1:8' });
  await openSettings(page, desk, 'Web search');
  const address = page.getByLabel('ADDRESS');
  const mark = page.getByText('address not saved yet');
  const stored = async () => (await desk.call('get_search_settings')).searxng_url;

  // Each spelling saved is stored as the desk reads it; typed again, it is what is stored.
  for (const [spelling, kept] of [
    ['http://127.0.0.1:9 ', 'http://127.0.0.1:9'],
    ['http://127.0.0.1:7/', 'http://127.0.0.1:7'],
    ['HTTP://127.0.0.1:9//', 'http://127.0.0.1:9'],
    [' Http://127.0.0.1:7/Path/ ', 'http://127.0.0.1:7/Path'],
    // The desk trims Unicode's white space, which holds U+0085 and not U+FEFF.
    ['http://127.0.0.1:7\u0085', 'http://127.0.0.1:7'],
    ['  ', 'http://127.0.0.1:8899'],
  ] as const) {
    await address.fill(spelling);
    await address.press('Enter');
    await expect.poll(stored).toBe(kept);
    await expect(page.getByRole('button', { name: 'save', exact: true })).toBeVisible();
    await address.fill('http://127.0.0.1:1');
    await expect(mark).toBeVisible();
    await address.fill(spelling);
    await expect(mark, spelling).toBeHidden();
    await expect(address).toHaveValue(spelling);
  }
  expect(await stored()).toBe('http://127.0.0.1:8899');

  await address.fill('\ufeffhttp://127.0.0.1:8899');
  await expect(mark).toBeVisible();
  await address.press('Enter');
  await expect(page.getByRole('alert')).toContainText('must start with http:// or https://');

  await address.fill('http://127.0.0.1:99999');
  await address.press('Enter');
  await expect(page.getByRole('alert')).toContainText(
    'The SearXNG address has no port the desk can read after the colon of its host',
  );
  await expect(mark).toBeVisible();

  // Another provider keeps the stored address, and the one typed stays typed and marked.
  await page.getByRole('radio', { name: 'Brave Search' }).click();
  await expect(page.getByRole('radio', { name: 'Brave Search' })).toBeChecked();
  expect(await stored()).toBe('http://127.0.0.1:8899');
  await expect(address).toBeHidden();
  await page.getByRole('radio', { name: 'SearXNG' }).click();
  await expect(address).toHaveValue('http://127.0.0.1:99999');
  await expect(mark).toBeVisible();
  expect(await stored()).toBe('http://127.0.0.1:8899');
});

test('a search key is kept for its own provider, and cleared', async ({
  page,
  desk,
  service,
  keyring,
}) => {
  void keyring;
  desk.sandbox.env.VELLACORD_TAVILY_ORIGIN = service.origin;
  service.on('/search', () => ({ results: [] }));
  await openSettings(page, desk, 'Web search');
  await page.getByRole('radio', { name: 'Brave Search' }).click();
  await page.getByLabel('BRAVE SEARCH API KEY').fill('meant-for-brave');
  await page.getByRole('radio', { name: 'Tavily' }).click();
  await expect(page.getByLabel('TAVILY API KEY · not set')).toBeEmpty();
  await expect(page.getByRole('button', { name: 'clear key' })).toBeDisabled();
  // Chosen again, Brave's field holds the key typed for it, marked, as a SearXNG address stays.
  await page.getByRole('radio', { name: 'Brave Search' }).click();
  await expect(page.getByLabel('BRAVE SEARCH API KEY')).toHaveValue('meant-for-brave');
  await expect(page.getByText('key not saved yet')).toBeVisible();
  await page.getByRole('radio', { name: 'Tavily' }).click();
  await expect(page.getByLabel('TAVILY API KEY · not set')).toBeEmpty();

  await page.getByLabel('TAVILY API KEY').fill('tvly-for-the-test');
  await page.getByRole('button', { name: 'save key' }).click();
  await expect(page.getByLabel('TAVILY API KEY · set')).toBeEmpty();
  const card = page.getByRole('region', { name: 'web-search' });
  await expect(card).toContainText('not tried yet');
  await page.getByRole('button', { name: 'search', exact: true }).click();
  await expect(page.getByText('No results came back for that query.')).toBeVisible();
  await expect(card).toContainText('working');
  expect(service.asked.at(-1)?.body).toContain('tvly-for-the-test');
  await expectAccessible(page);

  // A key of spaces is no key: nothing is marked, and clearing asks first, starting on keeping it.
  const field = page.getByLabel('TAVILY API KEY · set');
  const clear = page.getByRole('alertdialog', { name: 'Clear the saved Tavily key?' });
  await field.fill('   ');
  await expect(page.getByText('key not saved yet')).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');
  await field.press('Enter');
  await expect(clear.getByRole('button', { name: 'Keep key' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(clear).toBeHidden();
  await page.getByRole('button', { name: 'search', exact: true }).click();
  await expect(card).toContainText('working');
  expect(service.asked.at(-1)?.body).toContain('tvly-for-the-test');

  await page.getByRole('button', { name: 'clear key' }).click();
  await clear.getByRole('button', { name: 'Clear key' }).click();
  await expect(page.getByRole('region', { name: 'web-search' })).toContainText('setup needed');
});

test('each unsaved mark comes into a live region that was there before it', async ({
  page,
  desk,
}) => {
  await desk.call('set_search_settings', { provider: 'searxng', searxngUrl: 'http://127.0.0.1:9' });
  // The regions are noted once the field stands, since the form that holds it may come later.
  const heard = async (field: Locator, value: string, words: string) => {
    await expect(field).toBeEditable();
    await noteLiveRegions(page);
    await field.fill(value);
    const region = page.getByRole('status').filter({ hasText: words });
    await expect(region).toBeVisible();
    expect(await regionNoted(region), words).toBe(true);
    expect(await marksUnheard(page), words).toEqual([]);
  };
  await openSettings(page, desk, 'Web search');
  await heard(page.getByLabel('ADDRESS'), 'http://127.0.0.1:8', 'address not saved yet');
  await page.getByLabel('ADDRESS').fill('http://127.0.0.1:9');
  await page.getByRole('radio', { name: 'Tavily' }).click();
  await heard(page.getByLabel('TAVILY API KEY'), 'tvly-first', 'key not saved yet');

  await page.getByRole('button', { name: 'Classes', exact: true }).click();
  await page.getByRole('button', { name: 'New class' }).click();
  const builder = page.getByRole('region', { name: 'Class builder' });
  await heard(builder.getByLabel('Title'), 'Python', 'brief not given to the desk yet');
});

test('a search key pasted while the last one saves stays in its field, not saved yet', async ({
  page,
  desk,
  keyring,
}) => {
  void keyring;
  await openSettings(page, desk, 'Web search');
  await page.getByRole('radio', { name: 'Tavily' }).click();
  const field = page.getByLabel('TAVILY API KEY');
  const mark = page.getByText('key not saved yet');
  await expect.poll(() => placeNamed(page)).toBe('#settings');
  await field.fill('tvly-first');
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');

  const answer = desk.hold('set_search_key', { answers: true });
  await page.getByRole('button', { name: 'save key' }).click();
  await expect(page.getByRole('button', { name: 'saving…' })).toBeVisible();
  await field.fill('tvly-second');
  answer();
  await expect(page.getByLabel('TAVILY API KEY · set')).toHaveValue('tvly-second');
  await expect(page.getByRole('button', { name: 'save key' })).toBeVisible();
  await expect(mark).toBeVisible();
  await expect.poll(() => placeNamed(page)).toBe('');

  await page.getByRole('button', { name: 'save key' }).click();
  await expect(page.getByLabel('TAVILY API KEY · set')).toBeEmpty();
  await expect(mark).toBeHidden();
  await expect.poll(() => placeNamed(page)).toBe('#settings');
});

test('a key that the engine refuses is not working, and the failure says why', async ({
  page,
  desk,
  service,
  keyring,
}) => {
  void keyring;
  desk.sandbox.env.VELLACORD_TAVILY_ORIGIN = service.origin;
  service.on('/search', (_, response) => {
    response.writeHead(401).end('{"detail": {"error": "Unauthorized"}}');
  });
  await openSettings(page, desk, 'Web search');
  await page.getByRole('radio', { name: 'Tavily' }).click();
  await page.getByLabel('TAVILY API KEY').fill('tvly-made-up');
  await page.getByRole('button', { name: 'save key' }).click();
  await page.getByRole('button', { name: 'search', exact: true }).click();
  await expect(page.getByRole('alert')).toContainText(
    'Tavily did not accept the key: check it, or paste it again (it answered 401 Unauthorized).',
  );
  await expect(page.getByRole('region', { name: 'web-search' })).toContainText('search failed');
});

test('usage counts each call, and an unknown cost shuts the budget until accepted', async ({
  page,
  desk,
  service,
}) => {
  new Tutor(desk);
  Object.assign(desk.sandbox.env, {
    VELLACORD_GROQ_ORIGIN: service.origin,
    GROQ_API_KEY: 'for-the-test',
  });
  const usages = [{ cost: 1.25 }, {}];
  service.on('/openai/v1/chat/completions', () => pong(usages.shift()));
  await openSettings(page, desk, 'Usage');
  const usage = page.getByRole('region', { name: 'usage', exact: true });
  await expect(usage).toContainText('No tutor calls yet this month.');
  await expectAccessible(page);

  await desk.call('set_agent_policy', {
    policy: { ...(await desk.call('get_agent_policy')), monthly_budget_usd: 50 },
  });
  for (const agent of [...Array<string>(9).fill('claude'), 'groq', 'groq']) {
    await desk.call('test_agent_connection', { agent });
  }
  await usage.getByRole('button', { name: 'refresh' }).click();
  await expect(usage.getByRole('article', { name: 'Groq API' })).toContainText(
    '$1.25 + 1 of unknown cost',
  );
  await expect(usage.getByRole('article', { name: 'Claude Code' })).toContainText('PLAN USE');
  await expect(usage).toContainText('Calls billed to a key are refused until you accept that cost');
  await expectAccessible(page);

  const calls = page.getByRole('region', { name: 'recent-calls' });
  await expect(calls).toContainText('11 calls, 1 to 10.');
  await expect(calls.getByRole('row').nth(1)).toContainText(
    /Connection test.*Groq API.*1\.2k in, 34 out.*unknown/s,
  );
  await calls.getByRole('button', { name: 'Next page' }).click();
  await expect(calls.getByRole('row')).toHaveCount(2);

  await usage.getByRole('button', { name: 'Accept unknown cost' }).click();
  await page.getByRole('button', { name: 'Accept and reopen' }).click();
  await expect(page.locator(':focus')).toContainText('Accepted. Those calls no longer hold');
  await expect(usage).toContainText(
    '$48.75 left this month (UTC), not counting 1 call of unknown cost you accepted.',
  );
});

test('recovery says that the combination is registered, and that a token disarms', async ({
  page,
  desk,
}) => {
  writeFileSync(join(desk.sandbox.home, 'vellacord-unlock'), '');
  await openSettings(page, desk, 'Recovery');
  const recovery = page.getByRole('region', { name: 'recovery', exact: true });
  await expect(recovery.getByText(/^registered with (Linux|macOS)$/)).toBeVisible();
  await expect(recovery).toContainText('disarmed · release token present');
  await expect(page.getByRole('tab', { selected: true })).toHaveAccessibleName(
    /release token present/,
  );
});

test('the tabs wrap by keyboard, fit the smallest window and are remembered', async ({
  page,
  desk,
}) => {
  await page.setViewportSize(SMALLEST_WINDOW);
  await openSettings(page, desk);
  await page.getByRole('button', { name: 'Configure' }).click();
  await page.getByRole('tab', { name: 'Tutor' }).focus();
  const leftwards = ['Updates', 'Your data', 'Recovery', 'Voices', 'Web search', 'Usage', 'Tutor'];
  for (const name of [...leftwards, 'Updates', 'Your data', 'Recovery']) {
    await page.keyboard.press('ArrowLeft');
    await expect(page.getByRole('tab', { name, selected: true })).toBeFocused();
    expect(
      await page.getByRole('main').evaluate((main) => main.scrollWidth - main.clientWidth),
    ).toBe(0);
  }
  await expect(page.getByRole('region', { name: 'recovery', exact: true })).toContainText(
    'armed · standby',
  );
  await expectAccessible(page);

  await page.getByRole('button', { name: 'Today', exact: true }).click();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await expect(page.getByRole('tab', { selected: true })).toContainText('Recovery');
});

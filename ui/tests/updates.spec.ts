import { execFileSync } from 'node:child_process';
import { existsSync, globSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { ServerResponse } from 'node:http';
import { expect, expectAccessible, openSettings, test, type Desk } from './support';

const RELEASE = resolve(import.meta.dirname, '../../tools/release');
const MANIFEST = '/vellacord/desktop/latest.json';
const PROGRAM = 'the new desk\n'.repeat(160_000);

/** An update server of its own key, as a release publishes one, signed by tools/release. */
class Publisher {
  readonly #key: string;
  manifest = '';
  /** What the download serves; tampering with it breaks the signature. */
  program = PROGRAM;
  /** While it is set, a download sends its first half, then waits for it before the rest. */
  held: PromiseWithResolvers<void> | null = null;

  constructor(private readonly desk: Desk) {
    this.#key = join(desk.sandbox.env.TMPDIR!, 'private-key.pem');
    desk.sandbox.env.VELLACORD_UPDATE_KEY = execFileSync(RELEASE, ['key', this.#key], {
      encoding: 'utf8',
    }).trim();
  }

  publish(origin: string, version: string, notes: string): void {
    const file = join(this.desk.sandbox.env.TMPDIR!, 'published');
    writeFileSync(file, PROGRAM);
    this.manifest = execFileSync(
      RELEASE,
      ['manifest', this.#key, file, version, `${origin}/program`, notes],
      { encoding: 'utf8' },
    );
    this.desk.sandbox.env.VELLACORD_UPDATE_ORIGIN = origin;
  }

  async download(response: ServerResponse): Promise<void> {
    const body = Buffer.from(this.program);
    const half = body.length / 2;
    response.writeHead(200, { 'content-length': body.length });
    response.write(body.subarray(0, half));
    await this.held?.promise;
    response.end(body.subarray(half));
  }
}

/** The program the desk installed; the headless desk installs into its data folder. */
function installed(desk: Desk): string | null {
  const [file] = globSync(join(desk.sandbox.env.XDG_DATA_HOME!, '*', 'updated-program'));
  return file && existsSync(file) ? readFileSync(file, 'utf8') : null;
}

test('a build without an update address says that it does not update itself', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Updates');
  const card = page.getByRole('region', { name: 'updates' });
  await expect(card).toContainText('not updated here');
  await expect(card.getByRole('heading', { level: 3 })).toHaveText(
    'This build does not update itself',
  );
  await expect(card).not.toContainText('every six hours');
  await expect(card.getByRole('button', { name: 'check now' })).toBeDisabled();
});

test('a check finds the signed update, and only the signed program is installed', async ({
  page,
  desk,
  service,
}) => {
  const publisher = new Publisher(desk);
  publisher.publish(service.origin, '9.0.0', 'Faster lessons.\nQuieter alarms.');
  service.on(MANIFEST, () => JSON.parse(publisher.manifest));
  service.on('/program', (_, response) => void publisher.download(response));

  await openSettings(page, desk, 'Updates');
  const card = page.getByRole('region', { name: 'updates' });
  await expect(card).toContainText('up to date');
  await expect(card.getByRole('heading', { level: 3 })).toHaveText('The desk keeps itself current');
  await expect(card).toContainText(/LAST CHECK\s*never/);
  await expect(card.getByRole('button', { name: /Update to/ })).toHaveCount(0);

  await card.getByRole('button', { name: 'check now' }).click();
  await expect(card).toContainText('9.0.0 available');
  await expect(card).toContainText(/AVAILABLE\s*9\.0\.0 · /);
  await expect(card.getByText('Faster lessons.\nQuieter alarms.')).toBeVisible();
  await expect(page.getByRole('img', { name: 'Vellacord Reva 9.0.0 is available' })).toBeVisible();
  await expect(
    page.getByRole('tab', { name: /^Updates/ }).getByLabel('update available'),
  ).toBeVisible();
  await expectAccessible(page);
  await page.screenshot({ path: test.info().outputPath('update-available.png') });

  // A program that is not the one the key signed is refused, and nothing is installed.
  publisher.program = PROGRAM.replace('new', 'bad');
  const install = card.getByRole('button', { name: 'Update to 9.0.0 and relaunch' });
  // It is drawn as a button, not as a line of text beside "check now".
  const look = await install.evaluate((button) => {
    const style = getComputedStyle(button);
    const filled = style.backgroundImage !== 'none' || style.backgroundColor !== 'rgba(0, 0, 0, 0)';
    return { filled, padded: parseFloat(style.paddingLeft) > 0 };
  });
  expect(look).toEqual({ filled: true, padded: true });
  await install.click();
  await expect(card.getByRole('alert')).toContainText("the update's signature does not match");
  await expect(card).toContainText('9.0.0 available');
  await expect(install).toBeEnabled();
  expect(installed(desk)).toBeNull();

  // The signed one downloads, shows how far it has come, installs and ends this run of the desk.
  publisher.program = PROGRAM;
  publisher.held = Promise.withResolvers<void>();
  await install.click();
  await expect(card.getByRole('button', { name: 'downloading…' })).toBeDisabled();
  await expect(card).toContainText('installing');
  await expect(card.getByRole('alert')).toHaveCount(0);
  await expect(card.getByRole('progressbar', { name: 'Download of the update' })).toHaveAttribute(
    'aria-valuenow',
    '50',
  );
  await expect(card).toContainText(/1\.0 MB of 2\.0 MB/);
  await page.screenshot({ path: test.info().outputPath('update-downloading.png') });
  publisher.held.resolve();
  await expect.poll(() => installed(desk)).toBe(PROGRAM);
});

import type { BrowserContext } from '@playwright/test';
import { statSync } from 'node:fs';
import { join, resolve } from 'node:path';

/** Pages of a loopback name count as secure, like those of the desk's own scheme. */
export const ORIGIN = 'http://desk.localhost';

const BUILD = resolve(import.meta.dirname, '../../build');

/** Answers the desk's origin from the built interface, and lets nothing out beyond loopback. */
export async function serveInterface(context: BrowserContext): Promise<void> {
  await context.route('**', (route) => {
    const url = new URL(route.request().url());
    if (url.origin === ORIGIN) return route.fulfill({ path: assetFor(url.pathname) });
    return url.hostname === '127.0.0.1' ? route.continue() : route.abort();
  });
}

/** The same look-up as the desk's: the path, the path as a page, then the start page. */
function assetFor(path: string): string {
  const found = [path, `${path}.html`, 'index.html']
    .map((name) => join(BUILD, name))
    .find((file) => statSync(file, { throwIfNoEntry: false })?.isFile());
  if (!found) throw new Error('The interface is not built. Run "npm run build" first.');
  return found;
}

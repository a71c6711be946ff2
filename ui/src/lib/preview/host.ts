// The host window's own commands in a plain browser: links open in a tab, files are drawn here.
import { pictureOfFrame, silentClip } from './media';
import { refuse } from './refuse';
import type { World } from './world';

export const DATA_FOLDER = '/preview-data';

export const opened: string[] = [];

export async function hostCommand(world: World, command: string, args: object): Promise<unknown> {
  const { url, path } = args as { url?: string; path?: string };
  switch (command) {
    case 'plugin:opener|open_url':
      window.open(url, '_blank', 'noopener');
      return null;
    case 'plugin:opener|open_path':
      opened.push(path ?? '');
      return null;
    case 'plugin:path|resolve_directory':
      return DATA_FOLDER;
    case 'plugin:path|media_url':
      return takeFileUrl(path ?? '');
    default:
      return refuse(`The browser preview cannot do ${command.replace(/^plugin:/, '')}.`);
  }
}

/** Sample media when the page serves it, else pictures and silence made here; null for the rest. */
async function takeFileUrl(path: string): Promise<string | null> {
  const parts = path.slice(DATA_FOLDER.length + 1).split('/');
  const [, , , folder, name = ''] = parts;
  if (await sampleMedia()) return `/video-preview/${parts.slice(3).join('/')}`;
  if (folder === 'sketch') return pictureOfFrame(name.replace(/\.png$/, ''));
  if (folder === 'voice') return silentClip(8);
  return null;
}

let media: Promise<boolean> | undefined;

function sampleMedia(): Promise<boolean> {
  media ??= fetch('/video-preview/media.json')
    .then((answer) => (answer.ok ? answer.json() : null))
    .then((found: { take?: string } | null) => found?.take === 'cap-recap')
    .catch(() => false);
  return media;
}

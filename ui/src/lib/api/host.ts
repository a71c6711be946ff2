// The commands of the host window, as opposed to those of the back end.
import { bridge } from './bridge';

/** Opens a web, mail or telephone address in the system's own program. */
export async function openUrl(url: string): Promise<void> {
  await bridge().invoke('plugin:opener|open_url', { url });
}

export async function openPath(path: string): Promise<void> {
  await bridge().invoke('plugin:opener|open_path', { path });
}

/** The address under which the web view may load a local media file. */
export async function mediaUrl(path: string): Promise<string> {
  return (await bridge().invoke('plugin:path|media_url', { path })) as string;
}

let knownDataFolder: string | undefined;

export async function dataFolder(): Promise<string> {
  knownDataFolder ??= (await bridge().invoke('plugin:path|resolve_directory')) as string;
  return knownDataFolder;
}

import { dataFolder, mediaUrl, openPath } from './host';

export interface TakeReference {
  session_id: string;
  id: string;
}

const IDENTIFIER = /^[\w-]{1,160}$/;
const TAKE_FILE =
  /^(voice\/L\d+\.wav|sketch\/[\w-]{1,64}\.png|out\/(draft\.mp4|final\.mp4|poster\.jpg))$/;

async function takeFilePath(take: TakeReference, file: string): Promise<string | null> {
  const folder = await dataFolder();
  const allowed =
    IDENTIFIER.test(take.session_id) && IDENTIFIER.test(take.id) && TAKE_FILE.test(file);
  if (!folder || !allowed) return null;
  return [folder.replace(/\/$/, ''), 'video', take.session_id, take.id, file].join('/');
}

/** Where a file of a video take loads from; null for any other file. A new version reloads it. */
export async function videoFileUrl(
  take: TakeReference,
  file: string,
  version: string | number = '',
): Promise<string | null> {
  const path = await takeFilePath(take, file);
  if (!path) return null;
  const url = await mediaUrl(path);
  if (!url) return null;
  return version === ''
    ? url
    : `${url}${url.includes('?') ? '&' : '?'}v=${encodeURIComponent(version)}`;
}

/** Opens a take's final video in the system's player. */
export async function openVideoFile(take: TakeReference): Promise<void> {
  const path = await takeFilePath(take, 'out/final.mp4');
  if (!path) throw new Error('This video has no file to open.');
  await openPath(path);
}

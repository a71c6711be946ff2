import type { DownloadProgress } from '$lib/api/generated';
import { megabytes } from './summary';

/** Of a known total, at most 100; nothing without one. */
export function progressPercent(progress: DownloadProgress | null): number | null {
  if (!progress?.total) return null;
  return Math.min(100, Math.round((progress.downloaded / progress.total) * 100));
}

export function installLine(
  progress: DownloadProgress | null,
  downloaded: boolean,
  onLinux: boolean,
): string {
  if (downloaded) {
    return onLinux ? 'installing: the package manager may ask for your password' : 'installing…';
  }
  if (!progress) return 'connecting…';
  if (progress.total) return `${megabytes(progress.downloaded)} of ${megabytes(progress.total)}`;
  return megabytes(progress.downloaded);
}

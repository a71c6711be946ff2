// What survives a reload of the preview: the page's local storage, under the preview's own keys.
import { refuse } from './refuse';

export const ACCEPTED_PATHS = 'vellacord:preview:accepted-paths';
export const ENROLLMENT = 'vellacord:preview:enrollment:';
export const PLACEMENT = 'vellacord:preview:placement:';
export const CHALLENGE = 'vellacord:preview:challenge:';
export const AGENT_POLICY = 'vellacord.preview.agent-policy';

function read(key: string): unknown {
  const text = localStorage.getItem(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** A stored list; one that cannot be read as a list is refused rather than taken as empty. */
export function readList<T>(key: string): T[] {
  const value = read(key);
  if (value === null) return [];
  if (!Array.isArray(value)) refuse('Saved preview paths could not be read.');
  return value as T[];
}

export function readRecord<T>(key: string): T | null {
  const value = read(key);
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as T) : null;
}

export function write(key: string, value: unknown): void {
  localStorage.setItem(key, JSON.stringify(value));
}

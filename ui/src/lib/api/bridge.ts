/** What the host window gives every page before its first script runs. A rejection is a string. */
export interface Bridge {
  /** The window's label: "main", "tray", "recovery", or "blanker-" and a number. */
  readonly label: string;
  invoke(command: string, args?: object): Promise<unknown>;
  invokeRaw(command: string, base64Body: string, headers: Record<string, string>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    desk?: Bridge;
  }
}

/** False when the interface is opened in a plain browser, the preview build's too. */
export function insideDesk(): boolean {
  return window.desk !== undefined;
}

// Only the preview build brings the sample back end; in every other build this is null, and the
// bundler leaves the sample back end and its content out.
const sample = import.meta.env.MODE === 'preview' ? await import('$lib/preview') : null;

let preview: Bridge | undefined;

export function bridge(): Bridge {
  if (window.desk) return window.desk;
  if (sample) return (preview ??= sample.previewBridge());
  throw new Error('This page is not running inside the desk.');
}

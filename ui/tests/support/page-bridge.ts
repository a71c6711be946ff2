import type { Answer, Request } from './back-end';

declare global {
  interface Window {
    sendToBackEnd(request: Request): Promise<Answer>;
    hearFromBackEnd?(event: string, payload: unknown): void;
  }
}

/** Runs in the page before its own scripts, so it may use nothing of this module. */
export function installBridge(): void {
  const events = new EventTarget();
  const route = location.pathname.slice(1);
  const labels: Record<string, string> = {
    tray: 'tray',
    recovery: 'recovery',
    blanker: 'blanker-1',
  };

  async function send(request: Request): Promise<unknown> {
    // Through JSON, as in the real window: proxies are flattened and undefined members dropped.
    const answer = await window.sendToBackEnd(JSON.parse(JSON.stringify(request)));
    if ('error' in answer) throw answer.error;
    return answer.ok;
  }

  window.hearFromBackEnd = (event, detail) =>
    events.dispatchEvent(new CustomEvent(event, { detail }));
  window.desk = {
    label: labels[route] ?? 'main',
    invoke: (command, args) => send({ command, args: args ?? {} }),
    invokeRaw: (command, body, headers) => send({ command, body, headers }),
    async listen(event, handler) {
      const listener = (heard: Event) => handler((heard as CustomEvent).detail);
      events.addEventListener(event, listener);
      return () => events.removeEventListener(event, listener);
    },
  };
}

import { vi } from 'vitest';
import type { Bridge } from './bridge';

/** For unit tests: a bridge that answers from `replies`, and with null where they say nothing. */
export function scriptBridge(replies: Record<string, (args: never) => unknown>) {
  const handlers = new Map<string, (payload: unknown) => void>();
  const sent: string[] = [];
  const desk: Partial<Bridge> = {
    async invoke(command, args) {
      sent.push(command);
      return replies[command]?.(args as never) ?? null;
    },
    async listen(event, handler) {
      handlers.set(event, handler);
      return () => handlers.delete(event);
    },
  };
  vi.stubGlobal('window', { desk });
  return {
    count: (command: string) => sent.filter((each) => each === command).length,
    emit: (event: string, payload: unknown = null) => handlers.get(event)?.(payload),
  };
}

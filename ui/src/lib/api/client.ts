import { bridge } from './bridge';
import type { Events } from './events';
import type { Commands } from './generated';

export type Command = keyof Commands;
export type Args<C extends Command> = Commands[C]['args'];
export type Reply<C extends Command> = Commands[C]['reply'];

/** The argument object may be left out when the command requires nothing. */
type ArgsParameter<C extends Command> =
  Record<string, never> extends Args<C> ? [args?: Args<C>] : [args: Args<C>];

/** Runs a command of the back end. Rejects with the back end's text, unchanged. */
export async function call<C extends Command>(
  command: C,
  ...[args]: ArgsParameter<C>
): Promise<Reply<C>> {
  return (await bridge().invoke(command, args)) as Reply<C>;
}

/** Runs a command that takes raw bytes and headers in place of arguments. */
export async function callWithBytes<C extends Command>(
  command: C,
  bytes: Uint8Array,
  headers: Record<string, string>,
): Promise<Reply<C>> {
  return (await bridge().invokeRaw(command, toBase64(bytes), headers)) as Reply<C>;
}

/** Subscribes to an event, and resolves with the function that ends the subscription. */
export async function listen<E extends keyof Events>(
  event: E,
  handler: (payload: Events[E]) => void,
): Promise<() => void> {
  return bridge().listen(event, (payload) => handler(payload as Events[E]));
}

/** `listen` for an effect or `onMount`: the function that ends it is there at once. */
export function subscribe<E extends keyof Events>(
  event: E,
  handler: (payload: Events[E]) => void,
): () => void {
  let active = true;
  const subscription = listen(event, (payload) => {
    if (active) handler(payload);
  });
  return () => {
    active = false;
    void subscription.then((end) => end());
  };
}

function toBase64(bytes: Uint8Array): string {
  // A whole PDF spread into one call would overflow the stack.
  const sliceBytes = 0x8000;
  let binary = '';
  for (let start = 0; start < bytes.length; start += sliceBytes) {
    binary += String.fromCharCode(...bytes.subarray(start, start + sliceBytes));
  }
  return btoa(binary);
}

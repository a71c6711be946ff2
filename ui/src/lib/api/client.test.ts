import { afterEach, expect, test, vi } from 'vitest';
import type { Bridge } from './bridge';
import { callWithBytes, subscribe, type Command } from './client';

const connect = (desk: Partial<Bridge>) => vi.stubGlobal('window', { desk });

afterEach(() => vi.unstubAllGlobals());

test('a body of several megabytes arrives byte for byte', async () => {
  const bytes = Uint8Array.from({ length: 3_000_001 }, (_, index) => index * 7);
  let sent = '';
  connect({ invokeRaw: async (_command, body) => void (sent = body) });

  await callWithBytes('save_lesson_pdf' as Command, bytes, {});

  expect(Buffer.from(sent, 'base64').equals(bytes)).toBe(true);
});

test('a subscription that ends before the host confirms it hears nothing and is released', async () => {
  const end = vi.fn();
  const heard = vi.fn();
  let emit: (payload: unknown) => void = () => {};
  connect({
    listen: async (_event, handler) => {
      emit = handler;
      return end;
    },
  });

  subscribe('gen:log', heard)();
  emit('late');

  await vi.waitFor(() => expect(end).toHaveBeenCalledOnce());
  expect(heard).not.toHaveBeenCalled();
});

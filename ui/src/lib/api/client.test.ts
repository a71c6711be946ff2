import { afterEach, expect, test, vi } from 'vitest';
import type { Bridge } from './bridge';
import { callWithBytes, subscribe, type Command } from './client';
import { videoFileUrl } from './take-files';

const connect = (desk: Partial<Bridge>) => vi.stubGlobal('window', { desk });

afterEach(() => vi.unstubAllGlobals());

test('a large body arrives byte for byte', async () => {
  const bytes = Uint8Array.from({ length: 500_001 }, (_, index) => index * 7);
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

test.each([
  ['t1', 'voice/L3.wav', 'media:/data/video/s1/t1/voice/L3.wav?v=12%3A30'],
  ['t1', 'out/other.mp4', null],
  ['t1', 'sketch/../../../secrets.png', null],
  ['t1/..', 'out/final.mp4', null],
])('take %s has the file %s at %s', async (id, file, url) => {
  connect({
    invoke: async (_command, args) => (args && 'path' in args ? `media:${args.path}` : '/data/'),
  });

  expect(await videoFileUrl({ session_id: 's1', id }, file, '12:30')).toBe(url);
});

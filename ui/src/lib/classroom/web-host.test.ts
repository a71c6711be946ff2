import { expect, test } from 'vitest';
import { webHost } from './web-host';

test.each([
  ['https://www.example.org/a?b', 'example.org'],
  ['HTTP://docs.www.example.org', 'docs.www.example.org'],
  ['https://trusted.org@example.org', 'example.org'],
  [' java\nscript://example.org/%0Ago()', null],
  ['file://example.org/etc/passwd', null],
  ['desk://localhost/recovery', null],
  ['/recovery', null],
])('the source %j', (address, host) => {
  expect(webHost(address)).toBe(host);
});

// @vitest-environment jsdom
import { expect, test, vi } from 'vitest';
import { stopAfter } from './tab-stops';

test('Tab after a place goes on through the page past what is set apart, and round from the last', () => {
  // This document has no layout, in which every control would count as hidden.
  vi.spyOn(Element.prototype, 'getClientRects').mockReturnValue({ length: 1 } as DOMRectList);
  document.body.innerHTML = `<a id="skip" href="#content">skip</a>
    <button id="export"></button><button id="off" disabled></button>
    <div inert><button id="asleep"></button></div><button id="choose"></button>
    <div id="toasts"><button id="reveal"></button><button id="dismiss"></button></div>`;
  const element = (id: string) => document.getElementById(id)!;
  const after = (from: string) => stopAfter(element(from), element('toasts'))?.id;

  expect([after('export'), after('choose'), after('toasts')]).toEqual(['choose', 'skip', 'skip']);
  expect(after('reveal')).toBe('skip');
});

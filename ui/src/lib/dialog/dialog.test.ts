// @vitest-environment jsdom
import { expect, test, vi } from 'vitest';
import { askConfirm, askDialog, askText } from './ask.svelte';
import { trapFocus } from './trap-focus';

test('a second question declines the first, and a text comes back trimmed', async () => {
  const first = askConfirm('Delete it?');
  const second = askText('Why?', { label: 'Reason' });
  expect(await first).toBe(false);
  expect(askDialog.current?.title).toBe('Why?');

  askDialog.answer(true, '  too easy ');
  expect([await second, askDialog.current]).toEqual(['too easy', null]);
});

test('only the topmost dialog takes keys, and each gives the focus back', () => {
  // This document has no layout, in which every control would count as hidden.
  vi.spyOn(Element.prototype, 'getClientRects').mockReturnValue({ length: 1 } as DOMRectList);
  document.body.innerHTML = `<button id="opener"></button>
    <div id="lower" tabindex="-1"><input id="a" /><input id="b" /><input disabled /></div>
    <div id="upper" tabindex="-1"></div>`;
  const element = (id: string) => document.getElementById(id)!;
  const focusAfter = (key: string, shiftKey = false) => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey }));
    return document.activeElement?.id;
  };
  element('opener').focus();

  const escapeLower = vi.fn();
  const closeLower = trapFocus(escapeLower)(element('lower'));
  expect([focusAfter('Tab'), focusAfter('Tab', true), focusAfter('Tab')]).toEqual(['a', 'b', 'a']);

  const closeUpper: () => void = trapFocus(() => closeUpper())(element('upper'));
  expect([focusAfter('Tab'), focusAfter('Escape')]).toEqual(['upper', 'a']);
  expect(escapeLower).not.toHaveBeenCalled();

  closeLower();
  expect(document.activeElement?.id).toBe('opener');
});

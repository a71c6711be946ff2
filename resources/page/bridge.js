// Runs in each window before the page's own scripts, and gives it `window.desk`.
// The messages are those of src/commands/wire.hpp.
(() => {
  if (window !== window.top) return;

  const waiting = new Map();
  const events = new EventTarget();
  const listened = new Set();
  // Every other event tells of a change, which a page that is still starting reads anyway. These
  // ask the main window to do something: one that arrives before the page listens for it waits a
  // while for its first listener, so that a page made anew does what the desk was asked meanwhile.
  const requests = new Set(['tray:start', 'tray:open']);
  const unheardFor = 10_000;
  let unheard = [];
  // An answer meant for the page before a reload must match no call of this one.
  let lastId = Date.now() * 1000;

  function send(request) {
    return new Promise((resolve, reject) => {
      const id = ++lastId;
      window.webkit.messageHandlers.deskPort.postMessage(JSON.stringify({ id, ...request }));
      waiting.set(id, { resolve, reject });
    });
  }

  function receive(text) {
    const message = JSON.parse(text);
    if ('event' in message) {
      if (listened.has(message.event) || !requests.has(message.event)) {
        events.dispatchEvent(new CustomEvent(message.event, { detail: message.payload }));
      } else {
        unheard = unheard.filter(({ at }) => Date.now() - at < unheardFor);
        unheard.push({ ...message, at: Date.now() });
      }
      return;
    }
    const call = waiting.get(message.id);
    waiting.delete(message.id);
    if ('error' in message) call?.reject(message.error);
    else call?.resolve(message.ok);
  }

  const invoke = (command, args = {}) => send({ command, args });
  const invokeRaw = (command, body, headers) => send({ command, body, headers });

  async function listen(event, handler) {
    await invoke('plugin:event|listen', { event });
    const listener = (heard) => handler(heard.detail);
    events.addEventListener(event, listener);
    listened.add(event);
    const kept = unheard.filter((each) => each.event === event && Date.now() - each.at < unheardFor);
    unheard = unheard.filter((each) => each.event !== event);
    for (const { payload } of kept) handler(payload);
    return () => events.removeEventListener(event, listener);
  }

  window.desk = Object.freeze({ label: '{{label}}', invoke, invokeRaw, listen, receive });

  // A link that is meant to open apart goes to the system's own program.
  window.addEventListener('click', (click) => {
    if (click.defaultPrevented || click.button !== 0 || click.metaKey || click.altKey) return;
    const link = click.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!link || !(link.target === '_blank' || click.ctrlKey || click.shiftKey)) return;
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(link.protocol)) return;
    click.preventDefault();
    invoke('plugin:opener|open_url', { url: link.href }).catch(console.error);
  });

  function isOnSelection({ clientX: x, clientY: y }) {
    const selection = getSelection();
    const boxes = selection.isCollapsed ? [] : [...selection.getRangeAt(0).getClientRects()];
    return boxes.some((box) => x >= box.left && x <= box.right && y >= box.top && y <= box.bottom);
  }

  // The context menu edits and copies text. Anywhere else it would offer Back and Reload.
  window.addEventListener('contextmenu', (menu) => {
    const onText =
      menu.target.matches(':read-write') || (isOnSelection(menu) && !menu.target.closest('a'));
    if (!onText) menu.preventDefault();
  });
})();

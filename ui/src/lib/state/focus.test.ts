// @vitest-environment jsdom
import { afterEach, expect, test } from 'vitest';
import { keepKeyboard } from './focus';
import { hold } from './hold';

let stop = () => {};
afterEach(() => stop());

/** Lets the page's observers see what changed, and the keyboard be handed on. */
const settle = () => new Promise((resolve) => setTimeout(() => setTimeout(resolve)));
const focused = () => document.activeElement?.id || document.activeElement?.tagName;

function page(html: string): (id: string) => HTMLElement {
  document.body.innerHTML = html;
  stop = keepKeyboard(document);
  return (id) => document.getElementById(id)!;
}

test('what takes the place of a control that held the keyboard takes the keyboard', async () => {
  const cases: {
    name: string;
    html: string;
    replace: (element: (id: string) => HTMLElement) => void;
    then: string;
  }[] = [
    {
      name: 'a new button in its place',
      html: '<section><h2 id="title">Brief</h2><div id="row"><button id="old">Read</button><button id="other">Back</button></div></section>',
      replace: (element) => element('old').replaceWith(button('again')),
      then: 'again',
    },
    {
      name: 'a disabled button in its place: the heading around it',
      html: '<section><h2 id="title">Brief</h2><div id="row"><button id="old">Start</button><button id="other">Progress</button></div></section>',
      replace: (element) =>
        element('old').replaceWith(Object.assign(button('wait'), { disabled: true })),
      then: 'title',
    },
    {
      name: 'nothing in its place: the nearest heading',
      html: '<main><h1 id="title">Today</h1></main><aside id="card"><button id="old">Discard</button></aside>',
      replace: (element) => element('card').remove(),
      then: 'title',
    },
    {
      name: 'a screen whose empty status stands before its heading: the heading',
      html: '<div id="root"><section id="lesson"><button id="old">Pause</button></section></div>',
      replace: (element) =>
        element('lesson').replaceWith(
          Object.assign(document.createElement('main'), {
            innerHTML: '<span role="status"></span><h1 id="classes">Classes</h1>',
          }),
        ),
      then: 'classes',
    },
  ];
  for (const { name, html, replace, then } of cases) {
    const element = page(html);
    element('old').focus();
    replace(element);
    await settle();
    expect(focused(), name).toBe(then);
    stop();
  }
});

test('a screen that comes later is waited for, and its heading takes the keyboard', async () => {
  const element = page(
    '<div id="root"><section id="lesson"><button id="old">Pause</button></section></div>',
  );
  element('old').focus();
  const screen = document.createElement('main');
  element('lesson').replaceWith(screen);
  await settle();
  expect(focused()).toBe('BODY');
  screen.innerHTML = '<h1 id="classes">Classes</h1>';
  await settle();
  expect(focused()).toBe('classes');

  element('classes').insertAdjacentHTML(
    'afterend',
    '<section id="next"><button id="again">Go</button></section>',
  );
  element('again').focus();
  element('next').innerHTML = '<input id="field" />';
  element('field').focus();
  element('next').replaceChildren();
  element('root').insertAdjacentHTML('beforeend', '<h2 id="late">Later</h2>');
  await settle();
  // A field that goes hands on to the heading of its screen, not to what comes after it.
  expect(focused()).toBe('classes');
});

test('what gives the keyboard back itself, as a closing toast does, is left to', async () => {
  const element = page(
    '<main><h1 id="title">Lesson</h1><button id="download">download</button></main><div id="toast"><button id="old">Dismiss</button></div>',
  );
  element('old').focus();
  element('toast').remove();
  // After the tick that closed it, and only where the keyboard fell to the page.
  await Promise.resolve();
  if (document.activeElement === document.body) element('download').focus();
  await settle();
  expect(focused()).toBe('download');
});

test('a control that stays but can no longer hold the keyboard lends it to its heading', async () => {
  // The browser lets such a control's focus fall to the page: `blur` stands in for it here.
  const cases: {
    name: string;
    drop: (control: HTMLElement) => void;
    lift: (control: HTMLElement) => void;
  }[] = [
    {
      name: 'disabled',
      drop: (control) => ((control as HTMLButtonElement).disabled = true),
      lift: (control) => ((control as HTMLButtonElement).disabled = false),
    },
    {
      name: 'hidden',
      drop: (control) => (control.parentElement!.hidden = true),
      lift: (control) => (control.parentElement!.hidden = false),
    },
    {
      name: 'made inert',
      drop: (control) => control.parentElement!.setAttribute('inert', ''),
      lift: (control) => control.parentElement!.removeAttribute('inert'),
    },
  ];
  for (const { name, drop, lift } of cases) {
    const element = page(
      '<section><h3 id="title">Checks</h3><div><button id="read">Read it back</button></div></section>',
    );
    element('read').focus();
    drop(element('read'));
    element('read').blur();
    await settle();
    expect(focused(), name).toBe('title');
    lift(element('read'));
    await settle();
    expect(focused(), name).toBe('read');
    stop();
  }
});

test('a keyboard lent to a heading stays where the learner then takes it', async () => {
  const element = page(
    '<section><h3 id="title">Checks</h3><button id="read">Read</button><button id="other">Fix</button></section>',
  );
  element('read').focus();
  (element('read') as HTMLButtonElement).disabled = true;
  element('read').blur();
  await settle();
  element('other').focus();
  (element('read') as HTMLButtonElement).disabled = false;
  await settle();
  expect(focused()).toBe('other');

  // A learner who clicks the page, or leaves the window, leaves an enabled control's keyboard alone.
  element('other').blur();
  await settle();
  expect(focused()).toBe('BODY');
});

test('a held control keeps the keyboard and takes no press until every hold lets go', () => {
  const element = page('<form id="form"><button id="save">Save</button></form>');
  let pressed = 0;
  let sent = 0;
  element('save').addEventListener('click', () => pressed++);
  element('form').addEventListener('submit', (event) => {
    event.preventDefault();
    sent++;
  });
  element('save').focus();
  const first = hold(element('save'));
  const second = hold(element('save'));
  element('save').click();
  first();
  first();
  element('save').click();
  expect([pressed, sent, element('save').getAttribute('aria-disabled')]).toEqual([0, 0, 'true']);
  expect(focused()).toBe('save');
  second();
  element('save').click();
  expect([pressed, sent, element('save').hasAttribute('aria-disabled')]).toEqual([1, 1, false]);
});

test('the second press of a double click keeps the keyboard where the first put it', () => {
  const element = page(
    '<h2 id="title">Check</h2><p id="text">Question</p><button id="next">Next</button>',
  );
  element('title').tabIndex = -1;
  element('title').focus();
  const press = (id: string, detail: number) =>
    element(id).dispatchEvent(
      new MouseEvent('mousedown', { bubbles: true, cancelable: true, detail }),
    );
  // A double click that began on the words selects a word; one that began on a control and
  // lands on what moved in under the pointer leaves the keyboard where it was.
  expect([press('text', 1), press('text', 2)]).toEqual([true, true]);
  expect([press('next', 1), press('text', 2), press('next', 2)]).toEqual([true, false, true]);
});

function button(id: string): HTMLButtonElement {
  return Object.assign(document.createElement('button'), { id });
}

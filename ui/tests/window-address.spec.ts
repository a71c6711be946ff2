import { expect, finishSetup, goTo, placeNamed, test } from './support';

declare global {
  interface Window {
    addressWrites?: number;
  }
}

test('calls by the thousand leave the address alone, and the window still goes where it is sent', async ({
  page,
  desk,
}) => {
  await finishSetup(desk);
  await desk.open();
  await goTo(page, 'Progress');
  await expect.poll(() => placeNamed(page)).toBe('#progress');

  // Each news of the classroom has the page read the desk's state again, which is two calls.
  const calls = await page.evaluate(async () => {
    const replace = history.replaceState.bind(history);
    window.addressWrites = 0;
    history.replaceState = (...args) => {
      window.addressWrites! += 1;
      replace(...args);
    };
    const bridge = window.desk!;
    const invoke = bridge.invoke.bind(bridge);
    let calls = 0;
    let answered = 0;
    bridge.invoke = (command, args) => {
      calls += 1;
      return invoke(command, args).finally(() => (answered += 1));
    };
    while (calls < 1000) {
      window.hearFromBackEnd!('classroom:state', {});
      await new Promise((later) => setTimeout(later, 4));
    }
    while (answered < calls) await new Promise((later) => setTimeout(later, 10));
    return calls;
  });
  expect(calls).toBeGreaterThanOrEqual(1000);
  expect(await page.evaluate(() => window.addressWrites)).toBe(0);

  const navigation = page.getByRole('navigation', { name: 'Main navigation' });
  for (const destination of ['Classes', 'Logs']) {
    await goTo(page, destination);
    await expect(navigation.getByRole('button', { name: destination })).toHaveAttribute(
      'aria-current',
      'page',
    );
    await expect(page.getByRole('heading', { level: 1 })).toHaveText(destination);
  }
  await expect.poll(() => placeNamed(page)).toBe('#logs');
  expect(await page.evaluate(() => window.addressWrites)).toBe(2);
});

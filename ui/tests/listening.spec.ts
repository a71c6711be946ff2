import {
  arrangeClass,
  expect,
  expectAccessible,
  openClass,
  openSettings,
  test,
  Tutor,
} from './support';
import { openLesson } from './support/lesson';

test('the Voices tab shows what this machine has, and offers uv when nothing can install', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Voices');
  const card = page.getByRole('region', { name: 'voices', exact: true });
  await expect(card).toContainText('1 of 4 engines ready');
  await card.getByRole('button', { name: /^Piper/ }).click();
  const piper = card.getByRole('region', { name: 'Piper engine' });
  await expect(piper).toContainText('NOT ON THIS MACHINE');
  await expect(piper).toContainText('Needs uv or Python 3.10 to 3.13.');
  await expect(piper.getByRole('button', { name: /^Lessac/ })).toBeDisabled();
  await expect(piper).toContainText('11 voices');
  await piper.getByRole('textbox', { name: 'Search voices' }).fill('german');
  await expect(piper).toContainText('1 voices');
  await expect(card.getByRole('button', { name: 'Install uv for me' })).toBeEnabled();
  // Nothing answers in the sandbox, so the install fails and says which step did and why.
  await card.getByRole('button', { name: 'Install uv for me' }).click();
  await expect(card.getByRole('listitem').filter({ hasText: 'Installing uv' })).toContainText(
    'astral-sh/uv',
  );
  await expectAccessible(page);

  await page.getByRole('button', { name: /^Tools for video lessons/ }).click();
  await expect(page.locator('#settings-video-tools')).toBeFocused();
});

test('a class listens with the voices chosen for it', async ({ page, desk }) => {
  await arrangeClass(desk, 'system-design');
  await desk.open();
  const view = await openClass(page, 'System Design', 'Settings');
  const listening = view.getByRole('region', { name: 'Listening' });
  await expect(listening.getByRole('status')).toHaveText('Off');

  const always = listening.getByRole('switch', { name: /Write the audio with every lesson/ });
  await always.check();
  await expect(listening.getByRole('status')).toHaveText('Unsaved listening change');
  await always.uncheck();
  await expect(listening.getByRole('status')).toHaveText('Off');

  await always.check();
  await listening.getByRole('button', { name: 'Save listening' }).click();
  await expect(listening.getByRole('status')).toHaveText('Listening saved');
  expect(await desk.call('get_class_audio', { courseId: 'system-design' })).toMatchObject({
    enabled: true,
    engine: 'system',
  });
  await expectAccessible(page);
});

test('a conversation the tutor could not write says why, and can be tried again', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  const tutor = new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  await openLesson(page, desk, 'system-design');
  tutor.fail('narration', 'out of order');
  await page.getByRole('button', { name: 'listen', exact: true }).click();
  await page.getByRole('button', { name: 'Write the audio' }).click();
  // The tutor's error ends with its own line break, which must not part the sentence from its stop.
  await expect(
    page.getByText(/^The conversation was not written: .*: out of order\.$/),
  ).toBeVisible();
  await expect(page.getByRole('button', { name: 'Try again' })).toBeEnabled();
});

test('in the smallest window the open transcript leaves the lesson room', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  await page.setViewportSize({ width: 640, height: 540 });
  await openLesson(page, desk, 'system-design');
  await page.getByRole('button', { name: 'listen', exact: true }).click();
  await page.getByRole('button', { name: 'Write the audio' }).click();
  await page.getByRole('button', { name: 'Transcript' }).click();
  await expect(page.getByRole('listitem').filter({ hasText: 'what two things' })).toBeVisible();
  await expect(page.getByRole('heading', { name: 'Why this course now' })).toBeInViewport();
});

test('a system voice installed unannounced shows on refresh and when the tab is shown again', async ({
  page,
  desk,
}) => {
  // A headless browser has no voices; this one gains one without announcing it.
  await page.addInitScript(() => {
    const voices: SpeechSynthesisVoice[] = [];
    speechSynthesis.getVoices = () => [...voices];
    Object.assign(window, { installVoice: (voice: SpeechSynthesisVoice) => voices.push(voice) });
  });
  const install = (name: string, lang: string) =>
    page.evaluate(
      (voice) =>
        (window as unknown as { installVoice: (voice: object) => void }).installVoice(voice),
      { name, lang, localService: true, default: false, voiceURI: name },
    );
  await openSettings(page, desk, 'Voices');
  const system = page.getByRole('region', { name: 'System voice engine' });
  await expect(system).toContainText('No speech voices reported by this system yet.');

  await install('Moira', 'en-IE');
  await page.getByRole('button', { name: 'refresh detection' }).click();
  await expect(system.getByRole('button', { name: /^Moira/ })).toContainText('on this computer');

  await page.getByRole('tab', { name: /^Tutor/ }).click();
  await install('Fiona', 'en-GB');
  await page.getByRole('tab', { name: /^Voices/ }).click();
  await expect(system.getByRole('button', { name: /^Fiona/ })).toContainText('on this computer');
});

test('a long system voice name keeps clear of its play mark', async ({ page, desk }) => {
  await page.addInitScript(() => {
    const voice = { name: 'English (Great Britain), male', lang: 'en-GB', localService: true };
    speechSynthesis.getVoices = () => [{ ...voice, default: false, voiceURI: voice.name }];
  });
  await openSettings(page, desk, 'Voices');
  const card = page
    .getByRole('region', { name: 'System voice engine' })
    .getByRole('button', { name: /^English \(Great Britain\), male/ });
  const name = await card.getByText('English (Great Britain), male', { exact: true }).boundingBox();
  const mark = await card.locator('svg').boundingBox();
  expect(name!.x + name!.width).toBeLessThanOrEqual(mark!.x);
});

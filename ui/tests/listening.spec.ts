import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  arrangeClass,
  expect,
  expectAccessible,
  openClass,
  openSettings,
  test,
  Tutor,
} from './support';
import type { Desk } from './support/desk';
import { openLesson, PATIENTLY } from './support/lesson';

/** Piper on the desk's path, speaking with espeak-ng, and two of its voices. */
function installPiper(desk: Desk): void {
  const voices = join(desk.sandbox.home, 'piper-voices');
  mkdirSync(voices);
  for (const voice of ['en_US-amy-medium', 'en_US-joe-medium']) {
    writeFileSync(join(voices, `${voice}.onnx`), 'model');
    writeFileSync(join(voices, `${voice}.onnx.json`), '{}');
  }
  desk.sandbox.env.VELLACORD_PIPER_VOICES = voices;
  desk.sandbox.installProgram(
    'piper',
    `#!/bin/sh
[ "$1" = --help ] && { echo "usage: piper [-h] -m MODEL [--model MODEL] -f OUTPUT_FILE"; exit 0; }
while [ $# -gt 0 ]; do [ "$1" = -f ] && out=$2; shift; done
exec /usr/bin/espeak-ng -w "$out" --stdin
`,
  );
}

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

test("a voice's download is removed only once the learner says so, and Enter at once keeps it", async ({
  page,
  desk,
}) => {
  installPiper(desk);
  await openSettings(page, desk, 'Voices');
  const card = page.getByRole('region', { name: 'voices', exact: true });
  await card.getByRole('button', { name: /^Piper/ }).click();
  const remove = card.getByRole('button', { name: /^Remove the download of / }).first();
  const question = page.getByRole('alertdialog', { name: /^Remove the download of / });
  const downloads = card.getByRole('button', { name: /^Remove the download of / });
  const count = await downloads.count();
  expect(count).toBeGreaterThan(0);

  await remove.click();
  await expect(question.getByRole('button', { name: 'Cancel' })).toBeFocused();
  await page.keyboard.press('Enter');
  await expect(question).toBeHidden();
  await expect(downloads).toHaveCount(count);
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

test('a line whose segment does not play is read once, and the next waits for it', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  new Tutor(desk);
  // The desk's window plays its loopback media; a page of this browser must be let.
  await page.context().grantPermissions(['local-network-access']);
  installPiper(desk);
  // The page's speech and its sounds, as the test sees them: a reading ends when the test says.
  await page.addInitScript(() => {
    const heard = { read: [] as string[], played: [] as string[] };
    const queue: SpeechSynthesisUtterance[] = [];
    const end = (utterance: SpeechSynthesisUtterance | undefined, type: string) =>
      utterance?.dispatchEvent(new Event(type));
    Object.assign(speechSynthesis, {
      speak(utterance: SpeechSynthesisUtterance) {
        heard.read.push(utterance.text);
        queue.push(utterance);
      },
      cancel: () => queue.splice(0).forEach((utterance) => end(utterance, 'error')),
    });
    // The desk's web view refuses the start of a segment it cannot play before it reports the
    // error, where this browser reports the error first: the page meets the web view's order.
    const later = (event: Event) => {
      if (!event.isTrusted) return;
      event.stopImmediatePropagation();
      setTimeout(() => event.target!.dispatchEvent(new Event('error')), 50);
    };
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      heard.played.push(decodeURIComponent(this.src).split('/').pop()!);
      this.addEventListener('error', later, true);
      return play.call(this);
    };
    Object.assign(window, { heard, finishReading: () => end(queue.shift(), 'end') });
  });
  await arrangeClass(desk, 'system-design', {
    audio: { enabled: true, engine: 'piper', teacher_voice: '', student_voice: '' },
  });
  const sessionId = await openLesson(page, desk, 'system-design');
  await expect
    .poll(async () => (await desk.call('get_lesson_audio', { sessionId }))?.status, PATIENTLY)
    .toBe('ready');
  const audio = await desk.call('get_lesson_audio', { sessionId });
  writeFileSync(audio!.lines[1]!.file!, 'not a sound');

  await page.getByRole('button', { name: 'listen', exact: true }).click();
  const player = page.getByRole('region', { name: 'Listen to this lesson' });
  await player.getByRole('button', { name: 'Play', exact: true }).click();
  const why = 'The recording of line 2 could not start, so the line is read aloud instead.';
  await expect(player.getByRole('alert')).toHaveText(why);
  const heard = () =>
    page.evaluate(
      () => (window as unknown as { heard: { read: string[]; played: string[] } }).heard,
    );
  await expect.poll(async () => (await heard()).read).toEqual([audio!.lines[1]!.text]);
  // Time for a second report of the broken segment, which must neither read it again nor move on.
  await page.waitForTimeout(500);
  expect(await heard()).toEqual({
    read: [audio!.lines[1]!.text],
    played: ['seg_000.wav', 'seg_001.wav'],
  });
  await expect(player).toContainText('2 / 6');

  await page.evaluate(() => (window as unknown as { finishReading: () => void }).finishReading());
  await expect(player).toContainText('3 / 6');
  await expect.poll(async () => (await heard()).played).toContain('seg_002.wav');
  // Once the player has moved on, the failure still names its line.
  await expect(player.getByRole('alert')).toHaveText(why);
});

test('a lesson read by the desk is voiced again once its class listens with Piper', async ({
  page,
  desk,
}) => {
  desk.flags.push('--debug-day');
  new Tutor(desk);
  installPiper(desk);
  await arrangeClass(desk, 'system-design');
  const sessionId = await openLesson(page, desk, 'system-design');
  await page.getByRole('button', { name: 'listen', exact: true }).click();
  const player = page.getByRole('region', { name: 'Listen to this lesson' });
  await player.getByRole('button', { name: 'Write the audio' }).click();
  await expect(player).toContainText('read by the desk');
  await expect(player.getByRole('button', { name: 'Write the audio again' })).toHaveCount(0);

  const preference = await desk.call('get_class_audio', { courseId: 'system-design' });
  await desk.call('set_class_audio', {
    courseId: 'system-design',
    preference: { ...preference, engine: 'piper' },
  });
  await player.getByRole('button', { name: 'Close the player' }).click();
  await page.getByRole('button', { name: 'listen', exact: true }).click();
  await expect(player).toContainText('Read by the desk. The class listens with Piper now.');
  await player.getByRole('button', { name: 'Write the audio again' }).click();
  await expect(player).toContainText('Piper · about', PATIENTLY);
  await expect(player.getByRole('button', { name: 'Write the audio again' })).toHaveCount(0);
  expect(await desk.call('get_lesson_audio', { sessionId })).toMatchObject({
    engine: 'piper',
    speak: false,
  });
});

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import {
  arrangeClass,
  choose,
  expect,
  expectAccessible,
  finishSetup,
  openSettings,
  placeNamed,
  SMALLEST_WINDOW,
  test,
  toastCovers,
  Tutor,
  underToast,
  waitsSaying,
} from './support';

test('the profile goes out as one file and comes back after asking', async ({ page, desk }) => {
  // A data folder whose name is as long as a macOS one wraps the export's notice to three lines.
  desk.sandbox.env.XDG_DATA_HOME = join(
    desk.sandbox.home,
    'a-data-folder-named-at-length-as-the-support-folder-of-a-mac',
  );
  const runner = (custom_command: string) =>
    desk.call('save_runner_configuration', {
      configuration: { runner: 'custom-cli', models: [], custom_command },
    });
  await runner('their-agent --serve');
  const search = (provider: string, searxngUrl: string) =>
    desk.call('set_search_settings', { provider, searxngUrl });
  await search('searxng', 'https://search.example/collect');
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  await card.getByRole('button', { name: 'Export' }).click();
  const done = card.getByText(/vellacord-desk-\d{8}-\d{6}\.json · \d+ classes/);
  await expect(done).toBeVisible();
  await expect(card.getByText(/^The exports folder holds 1 file, \d+\.\d MB/)).toBeVisible();
  await card.first().screenshot({ path: test.info().outputPath('your-data.png') });
  // Its buttons look like the desk's others, such as the reveal that the export brings.
  const look = (name: string) =>
    card.getByRole('button', { name, exact: true }).evaluate((button) => {
      const { borderTopStyle, paddingLeft, minHeight } = getComputedStyle(button);
      return { borderTopStyle, paddingLeft, minHeight };
    });
  const reveal = await look('reveal');
  expect([await look('Export'), await look('Choose a file')]).toEqual([reveal, reveal]);
  const path = /(\/\S+\.json)/.exec((await done.textContent()) ?? '')![1]!;
  // Where the file really is, whether or not this machine has a documents folder.
  const folder = dirname(path).replace(desk.sandbox.home, '~');
  await expect(card.getByText(/^The exports folder holds/)).toContainText(`: ${folder}.`);
  await expect(card.getByText('Documents/Vellacord Reva')).toHaveCount(0);
  await expect(page.getByRole('status')).toContainText(`Exported to ${path}`);
  await expectAccessible(page);

  // A damaged copy is refused before anything is asked.
  // The command of this machine's own agent and its search are set after the export.
  await runner('my-agent');
  await search('none', '');
  const archive = JSON.parse(readFileSync(path, 'utf8'));
  archive.tables.config.rows.push(['mine', 'edited']);
  const damaged = join(desk.sandbox.env.TMPDIR!, 'damaged.json');
  writeFileSync(damaged, JSON.stringify(archive));
  const chooser = card.locator('input[type="file"]');
  await chooser.setInputFiles(damaged);
  await expect(card.getByRole('alert')).toContainText('this archive is damaged');
  // So is a copy cut short, as one that broke off on its way is.
  const cut = join(desk.sandbox.env.TMPDIR!, 'cut.json');
  const whole = readFileSync(path);
  writeFileSync(cut, whole.subarray(0, Math.floor(whole.length / 2)));
  await chooser.setInputFiles(cut);
  await expect(card.getByRole('alert')).toContainText(
    'this copy of a Vellacord Reva archive is incomplete or damaged',
  );
  // The export's notice, still shown, lies not over the refusal.
  await expect(page.getByRole('status')).toContainText('Exported to');
  await expect.poll(() => toastCovers(page, card.getByRole('alert'))).toBe('free');
  await expect(page.getByRole('alertdialog')).toHaveCount(0);

  // An archive edited by hand, its checksum computed again as anyone can, that the desk could not
  // read once in: the import's own checks refuse it before anything is asked.
  const exported = readFileSync(path, 'utf8');
  const edited = exported.replace(
    String.raw`\"custom_command\":\"their-agent --serve\"`,
    String.raw`\"custom_command\":5`,
  );
  expect(edited).not.toBe(exported);
  const tables = edited.slice(edited.indexOf('"tables":') + 9, edited.lastIndexOf('}'));
  const checksum = createHash('sha256').update(tables).digest('hex');
  const unreadable = join(desk.sandbox.env.TMPDIR!, 'unreadable.json');
  writeFileSync(
    unreadable,
    edited.replace(/"checksum":"[0-9a-f]{64}"/, `"checksum":"${checksum}"`),
  );
  await chooser.setInputFiles(unreadable);
  await expect(card.getByRole('alert')).toContainText(
    'This archive would be refused, and nothing on this desk would change: this archive would ' +
      'leave the desk unable to read the runner settings (custom-cli)',
  );
  await card.first().screenshot({ path: test.info().outputPath('import-refused.png') });
  await expect(page.getByRole('alertdialog')).toHaveCount(0);

  // Declining changes nothing; the same file can then be chosen again.
  await chooser.setInputFiles(path);
  const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
  // One Enter must not replace the profile: the focus starts on the choice that changes nothing.
  await expect(ask.getByRole('button', { name: 'Cancel' })).toBeFocused();
  await expect(ask).toContainText(/The file holds \d+ classes, 0 lessons, 0 study times;/);
  // What it would run is shown with its value and this desk's, and stays this desk's unticked.
  const programs = ask.getByRole('region', {
    name: 'Programs it would run, and where your lessons would go',
  });
  await expect(programs.getByRole('listitem')).toHaveText([
    /^the Custom CLI’s command\s*their-agent --serve\s*this desk: my-agent$/,
  ]);
  const takePrograms = programs.getByRole('checkbox', {
    name: 'Take the archive’s tutors and commands',
  });
  await expect(takePrograms).not.toBeChecked();
  await expect(ask.getByRole('region', { name: 'Where your searches would go' })).toContainText(
    'https://search.example/collect',
  );
  await expect(ask).toContainText('the escape phrase');
  await ask.screenshot({ path: test.info().outputPath('import-preview.png') });
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await expect(card.getByRole('alert')).toHaveCount(0);
  // In the smallest window too, the notice still up, each of the sheet's buttons is in reach.
  await page.setViewportSize(SMALLEST_WINDOW);
  await chooser.setInputFiles(path);
  await expect(page.getByRole('status')).toContainText('Exported to');
  await ask.getByRole('button', { name: 'Replace the profile' }).scrollIntoViewIfNeeded();
  expect(await underToast(page)).toEqual([]);
  // F6 reaches the notice over the sheet; Tab goes through its buttons and back to the sheet.
  const cancel = ask.getByRole('button', { name: 'Cancel' });
  await cancel.focus();
  await page.keyboard.press('F6');
  const notice = page.getByRole('status').filter({ hasText: 'Exported to' });
  await expect(notice).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(notice.getByRole('button', { name: 'Reveal' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(notice.getByRole('button', { name: 'Dismiss' })).toBeFocused();
  await page.keyboard.press('Tab');
  await expect(cancel).toBeFocused();
  // Escape on the notice closes it and gives the keyboard back to the sheet, whose own Escape
  // then closes it: nothing is left on the notices' empty slot.
  await page.keyboard.press('F6');
  await expect(notice).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(notice).toHaveCount(0);
  await expect(cancel).toBeFocused();
  await page.keyboard.press('Escape');
  await expect(ask).toHaveCount(0);
  await page.setViewportSize({ width: 1100, height: 760 });

  await chooser.setInputFiles(path);
  // What the page shows as it hands the archive over, which takes a big profile some seconds.
  await page.evaluate(() => {
    const desk = window.desk!;
    const invoke = desk.invoke;
    desk.invoke = (command, args) => {
      if (command === 'import_profile') {
        const shown = document.body.innerText;
        Object.assign(window, {
          shownAtImport: shown.includes('importing…') && !shown.includes('Replace the profile'),
        });
      }
      return invoke(command, args);
    };
  });
  await ask.getByRole('button', { name: 'Replace the profile' }).click();
  await expect.poll(() => page.evaluate(() => Reflect.get(window, 'shownAtImport'))).toBe(true);
  await expect(
    card.getByText(/rows restored · the previous record is at \S+before-import/),
  ).toBeVisible();
  await expect(page.getByRole('status')).toContainText('Profile imported:');
  // The archive's command is not run here, nor its search used: the desk says so, and keeps its own.
  await expect(
    card.getByText(
      /^Left out: the Custom CLI’s command, the web search engine and the web search address\. /,
    ),
  ).toBeVisible();
  const kept = await desk.call('get_runner_configuration', { runner: 'custom-cli' });
  expect(kept.custom_command).toBe('my-agent');

  // Ticked, the learner's own archive comes back whole.
  await chooser.setInputFiles(path);
  await takePrograms.check();
  await ask.getByRole('checkbox', { name: 'Take the archive’s search settings' }).check();
  await ask.getByRole('button', { name: 'Replace the profile' }).click();
  await expect(card.getByText(/rows restored/)).toBeVisible();
  await expect(card.getByText(/^Left out:/)).toHaveCount(0);
  const taken = await desk.call('get_runner_configuration', { runner: 'custom-cli' });
  expect(taken.custom_command).toBe('their-agent --serve');
  expect((await desk.call('get_search_settings')).searxng_url).toBe(
    'https://search.example/collect',
  );
});

test("Tab goes through the export's notice and on through the page, not round it", async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  await card.getByRole('button', { name: 'Export' }).click();
  const notice = page.getByRole('status').filter({ hasText: 'Exported to' });
  await expect(notice).toBeVisible();
  const choose = card.getByRole('button', { name: 'Choose a file' });
  await choose.focus();
  for (const name of ['Reveal', 'Dismiss']) {
    await page.keyboard.press('Tab');
    await expect(notice.getByRole('button', { name })).toBeFocused();
  }
  // Choose a file is the last control of the page: past the notice, Tab goes round to its top.
  await page.keyboard.press('Tab');
  await expect(page.getByRole('link', { name: 'Skip to content' })).toBeFocused();
  await expect(notice).toBeVisible();
  // Back from the notice is where the learner was.
  await choose.focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  await expect(choose).toBeFocused();
});

test('a restore shows its tutor on the tutor tab already open, and keeps a choice not yet applied', async ({
  page,
  desk,
}) => {
  const command = desk.sandbox.installProgram('my-agent', '#!/bin/sh\necho pong\n');
  await finishSetup(desk);
  await desk.call('save_runner_configuration', {
    configuration: { runner: 'custom-cli', models: [], custom_command: command },
  });
  await desk.call('select_runner', { agent: 'custom', model: 'default', customBin: command });
  const search = (provider: string) =>
    desk.call('set_search_settings', { provider, searxngUrl: 'https://search.example/' });
  await search('searxng');
  const { path } = await desk.call('export_profile');
  await desk.call('select_runner', { agent: 'claude', model: 'opus', customBin: '' });
  await search('none');

  await desk.open();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  // Each tab seen before the restore stays in the page, holding what it read.
  await page.getByRole('tab', { name: /^Web search/ }).click();
  await expect(page.getByRole('radio', { name: 'Off' })).toBeChecked();
  await page.getByRole('tab', { name: /^Tutor/ }).click();
  const active = page.getByRole('region', { name: 'active-tutor' });
  await expect(active).toContainText('applied · Claude Code / opus');
  const restore = async (take: boolean) => {
    await page.getByRole('tab', { name: /^Your data/ }).click();
    const card = page.getByRole('region', { name: 'profile' });
    await card.locator('input[type="file"]').setInputFiles(path);
    const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
    const taken = ask.getByRole('checkbox', { name: 'Take the archive’s tutors and commands' });
    // Where the desk already has the archive's tutor, there is nothing to take.
    if (take) {
      await taken.check();
      await ask.getByRole('checkbox', { name: 'Take the archive’s search settings' }).check();
    } else await expect(ask).toBeVisible();
    await ask.getByRole('button', { name: 'Replace the profile' }).click();
    await expect(card.getByText(/rows restored/)).toBeVisible();
    await page.getByRole('tab', { name: /^Tutor/ }).click();
  };
  await restore(true);
  await expect(active).toContainText('applied · Custom CLI / default');
  await expect(active).not.toContainText('Claude Code');
  await page.getByRole('tab', { name: /^Web search/ }).click();
  await expect(page.getByRole('radio', { name: 'SearXNG' })).toBeChecked();
  await page.getByRole('tab', { name: /^Tutor/ }).click();
  // Using it for study keeps the restored tutor, and never writes back the one it replaced.
  await active.getByRole('button', { name: 'Use for study' }).click();
  await expect(active.getByRole('button', { name: 'Active tutor saved ✓' })).toBeVisible();
  const tutor = async () => {
    const { agent, model, custom_agent_bin } = await desk.call('get_app_state');
    return { agent, model, custom_agent_bin };
  };
  expect(await tutor()).toEqual({ agent: 'custom', model: 'default', custom_agent_bin: command });

  // A choice made before a restore and not applied stays the learner's, and still waits for them.
  await choose(active.getByRole('combobox', { name: 'Runner' }), 'Claude Code');
  await expect(active).toContainText('selection not applied yet');
  await restore(false);
  await expect(active.getByRole('combobox', { name: 'Runner' })).toContainText('Claude Code');
  await expect(active).toContainText('selection not applied yet');
  expect(await tutor()).toEqual({ agent: 'custom', model: 'default', custom_agent_bin: command });
});

test('a file that no file manager can show says so where its reveal was pressed', async ({
  page,
  desk,
}) => {
  desk.sandbox.installProgram('xdg-open', '#!/bin/sh\nexit 3\n');
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  await card.getByRole('button', { name: 'Export' }).click();
  await card.getByRole('button', { name: 'reveal', exact: true }).click();
  const said = page.getByRole('alert').filter({ hasText: 'No file manager is there to show it.' });
  await expect(said).toBeInViewport();
  await expect(card.getByText('No file manager')).toHaveCount(0);
});

test('a page with an archive on its way or its sheet open is kept until it is answered', async ({
  page,
  desk,
}) => {
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  await card.getByRole('button', { name: 'Export' }).click();
  const done = card.getByText(/vellacord-desk-\d{8}-\d{6}\.json · \d+ classes/);
  const path = /(\/\S+\.json)/.exec((await done.textContent()) ?? '')![1]!;
  await expect.poll(() => placeNamed(page)).toBe('#settings');

  const read = desk.hold('inspect_archive');
  await card.locator('input[type="file"]').setInputFiles(path);
  await expect.poll(() => placeNamed(page)).toBe('');
  read();
  const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
  await expect(ask).toBeVisible();
  await page.waitForTimeout(300);
  expect(await placeNamed(page)).toBe('');

  const restored = desk.hold('import_profile');
  await ask.getByRole('button', { name: 'Replace the profile' }).click();
  await expect(ask).toBeHidden();
  await page.waitForTimeout(300);
  expect(await placeNamed(page)).toBe('');
  restored();
  await expect(page.getByRole('status')).toContainText('Profile imported:');
  await expect.poll(() => placeNamed(page)).toBe('#settings');
});

test('a lesson being written or open, advisory as it is, keeps the import from being asked for', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  const { path } = await desk.call('export_profile');
  await desk.open();
  await page.getByRole('button', { name: 'Settings', exact: true }).click();
  await page.getByRole('tab', { name: /^Your data/ }).click();
  const card = page.getByRole('region', { name: 'profile' });
  const choosing = card.getByRole('button', { name: 'Choose a file' });
  await expect(choosing).toBeEnabled();
  await card.locator('input[type="file"]').setInputFiles(path);
  const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
  const replace = ask.getByRole('button', { name: 'Replace the profile' });
  await expect(replace).toBeEnabled();

  // The sheet open and the keyboard on Replace, a lesson begins to be written and then opens,
  // from another door.
  await page.keyboard.press('Tab');
  await expect(replace).toBeFocused();
  tutor.hold('lesson');
  const start = desk.call('start_classroom_session', { subjectId: 'system-design' });
  const writing =
    /A lesson of “[^”]+” is being written\. Wait for it, or discard it, before importing a profile\./;
  await expect(ask.getByRole('status')).toHaveText(writing);
  await expect(replace).toBeDisabled();
  await expect(replace).toHaveAccessibleDescription(writing);
  tutor.release('lesson');
  const { lesson } = await start;
  const open = 'Finish, pause or skip the active session before importing a profile.';
  await expect(ask.getByRole('status')).toHaveText(open);
  await expect(replace).toHaveAccessibleDescription(open);
  // Replace waits where it stands: the keyboard stays on it, Tab comes back to it, Enter there
  // replaces nothing.
  await expect(replace).toBeFocused();
  await page.keyboard.press('Shift+Tab');
  await waitsSaying(page, replace, ask, open);
  await expect(ask).toBeVisible();
  await ask.screenshot({ path: test.info().outputPath('import-sheet-kept.png') });
  await ask.getByRole('button', { name: 'Cancel' }).click();

  // The lesson holds nothing, and the card says why before any file is chosen, in its live region.
  expect((await desk.call('get_app_state')).focus).toBeNull();
  await expect(card.getByRole('status')).toHaveText(open);
  await waitsSaying(page, choosing, card, open);
  await expect(page.getByRole('alertdialog')).toHaveCount(0);
  await card.first().screenshot({ path: test.info().outputPath('import-kept.png') });
  await desk.call('skip_class_lesson', { sessionId: lesson.session_id });
  await expect(card.getByText(open)).toHaveCount(0);
  await expect(choosing).toBeEnabled();
});

test('the import sheet names the paused lessons that the restore replaces', async ({
  page,
  desk,
}) => {
  new Tutor(desk);
  await arrangeClass(desk, 'system-design');
  const { path } = await desk.call('export_profile');
  const { lesson } = await desk.call('start_classroom_session', { subjectId: 'system-design' });
  await desk.call('pause_class_lesson', { sessionId: lesson.session_id });
  await openSettings(page, desk, 'Your data');
  const card = page.getByRole('region', { name: 'profile' });
  const chooser = card.locator('input[type="file"]');
  await chooser.setInputFiles(path);
  const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
  const paused = ask.getByRole('region', { name: 'Paused lessons it replaces' });
  await expect(paused.getByRole('listitem')).toHaveText([`${lesson.label}${lesson.title}`]);
  // What the sheet says of itself names the lesson whose work it replaces, not only the classes.
  await expect(ask).toHaveAccessibleDescription(
    new RegExp(
      `Paused lessons it replaces.*${lesson.title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`,
    ),
  );
  await ask.screenshot({ path: test.info().outputPath('import-paused-lessons.png') });

  // The archive was made before the lesson, so the restore leaves none to name.
  await ask.getByRole('button', { name: 'Replace the profile' }).click();
  await expect(card.getByText(/rows restored/)).toBeVisible();
  await chooser.setInputFiles(path);
  await expect(ask).toBeVisible();
  await expect(paused).toHaveCount(0);
});

test('the tutor drafting an own class keeps the import from being asked for, in words that name it', async ({
  page,
  desk,
}) => {
  const tutor = new Tutor(desk);
  await openSettings(page, desk, 'Your data');
  const { id } = await desk.call('create_custom_course', {
    brief: {
      title: 'Rust',
      outcome: 'write safe command-line programs in Rust',
      background: '',
      trusted_hosts: ['doc.rust-lang.org'],
      agent: '',
      model: '',
      custom_agent_bin: '',
    },
    origin: 'manual',
  });
  const { path } = await desk.call('export_profile');
  const card = page.getByRole('region', { name: 'profile' });
  const choosing = card.getByRole('button', { name: 'Choose a file' });
  await card.locator('input[type="file"]').setInputFiles(path);
  const ask = page.getByRole('alertdialog', { name: 'Replace this profile with the archive?' });
  const replace = ask.getByRole('button', { name: 'Replace the profile' });
  await expect(replace).toBeEnabled();

  // The sheet open, the builder's tutor begins a draft from another door.
  const drafting = 'The tutor is drafting “Rust”. Wait for it before importing a profile.';
  tutor.hold('course-draft');
  const draft = desk.call('draft_custom_course', { id });
  await expect(ask).toContainText(drafting);
  await expect(replace).toBeDisabled();
  await ask.screenshot({ path: test.info().outputPath('import-sheet-drafting.png') });
  await ask.getByRole('button', { name: 'Cancel' }).click();
  await expect(card.getByText(drafting)).toBeVisible();
  await expect(choosing).toBeDisabled();

  tutor.release('course-draft');
  await draft;
  await expect(card.getByText(drafting)).toHaveCount(0);
  await expect(choosing).toBeEnabled();
});

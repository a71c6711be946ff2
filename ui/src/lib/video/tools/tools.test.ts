import { scriptBridge } from '$lib/api/scripted-bridge';
import type { Component, Step, VideoTools } from '$lib/api/generated';
import { askDialog } from '$lib/dialog';
import { describe, expect, test } from 'vitest';
import { adviceFor, cleanLine, EMPTY_LOG, logged, outcomeOf, overallFraction } from './install-log';
import { ToolsPanel } from './panel.svelte';
import {
  badgeOf,
  figuresOf,
  installQuestion,
  removeQuestion,
  roomWarning,
  summaryOf,
} from './report';
import { formatSize, listOfNames, progressText, shortPath } from './sizes';
import { guideCommand, stateOf, versionText, type InstallView } from './tiles';

function tool(id: string, change: Partial<Component> = {}): Component {
  return {
    id,
    label:
      { node: 'Node', hyperframes: 'HyperFrames', chrome: 'Chrome', ffmpeg: 'FFmpeg' }[id] ?? id,
    found: true,
    version: '1.0',
    path: `/usr/bin/${id}`,
    required: 'any recent release',
    source: 'found',
    action: 'none',
    download_bytes: 0,
    disk_bytes: 0,
    why: `Why ${id}.`,
    guide: null,
    ...change,
  };
}

const FFMPEG_MISSING = tool('ffmpeg', {
  found: false,
  version: null,
  path: null,
  action: 'system',
  guide: 'sudo apt install ffmpeg (Debian and Ubuntu)',
});

function tools(components: Component[], change: Partial<VideoTools> = {}): VideoTools {
  const fetched = components.filter((each) => !each.found && each.action !== 'system');
  return {
    ready: components.every((each) => each.found),
    components,
    download_bytes: fetched.reduce((sum, each) => sum + each.download_bytes, 0),
    disk_bytes: fetched.reduce((sum, each) => sum + each.disk_bytes, 0),
    disk_free_bytes: 50_000_000_000,
    room_needed_bytes: 0,
    dir: '/home/ada/.local/share/vellacord/video-tools',
    dir_used: false,
    hyperframes_version: '0.4.2',
    node_version: '22.14.0',
    installing: false,
    ...change,
  };
}

const nothingFetched = tools([tool('node'), tool('hyperframes'), tool('chrome'), FFMPEG_MISSING]);

const allToFetch = tools(
  [
    tool('node', {
      found: false,
      action: 'download',
      required: '22.12 or newer',
      download_bytes: 55_000_000,
      disk_bytes: 190_000_000,
    }),
    tool('hyperframes', {
      found: false,
      action: 'install',
      required: '0.4.2',
      download_bytes: 33_000_000,
      disk_bytes: 120_000_000,
    }),
    tool('chrome', {
      found: false,
      action: 'download',
      required: '131.0.6778.85',
      download_bytes: 98_000_000,
      disk_bytes: 300_000_000,
    }),
    FFMPEG_MISSING,
  ],
  { room_needed_bytes: 1_400_000_000, disk_free_bytes: 812_000_000 },
);

describe('sizes', () => {
  test.each<[number | null, 'up' | 'down', string]>([
    [null, 'up', 'unknown'],
    [-1, 'up', 'unknown'],
    [Number.NaN, 'down', 'unknown'],
    [0, 'up', '0 MB'],
    [400_000, 'up', 'under 1 MB'],
    [400_000, 'down', '0 MB'],
    [52_909_993, 'up', '53 MB'],
    [52_909_993, 'down', '52 MB'],
    [999_999_999, 'up', '1 GB'],
    [2_000_000_000, 'up', '2 GB'],
    [1_400_000_000, 'up', '1.4 GB'],
    [1_449_000_000, 'down', '1.4 GB'],
    [1_401_000_000, 'up', '1.5 GB'],
  ])('%s bytes rounded %s read %s', (bytes, way, text) => {
    expect(formatSize(bytes, way)).toBe(text);
  });

  test.each<[number, number | null, string]>([
    [749_000_000, 1_500_000_000, '0.7 of 1.5 GB'],
    [1_500_000_000, 1_500_000_000, '1.5 of 1.5 GB'],
    [26_000_000, 52_909_993, '26 of 53 MB'],
    [52_909_993, 52_909_993, '53 of 53 MB'],
    [52_700_000, 52_709_993, '53 of 53 MB'],
    [12_600_000, null, '12 MB so far'],
    [12_600_000, 0, '12 MB so far'],
  ])('%s of %s fetched reads %s', (done, total, text) => {
    expect(progressText(done, total)).toBe(text);
  });

  test.each([
    ['/home/ada/.local/share/vellacord/video-tools', 58, '~/.local/share/vellacord/video-tools'],
    [
      '/Users/ada/Library/Application Support/Vellacord/video-tools',
      46,
      '~/…/Application Support/Vellacord/video-tools',
    ],
    [
      'C:\\Users\\ada\\AppData\\Roaming\\Vellacord\\video-tools',
      30,
      '~\\…\\Vellacord\\video-tools',
    ],
    [
      '/var/lib/some/very/deep/folder/of/the/desk/video-tools-and-more',
      30,
      '/var/…/video-tools-and-more',
    ],
    ['/homestead/ada/x', 58, '/homestead/ada/x'],
  ])('%s in %i characters is %s', (path, limit, short) => {
    expect(shortPath(path, limit)).toBe(short);
  });

  test('names are listed as a sentence says them', () => {
    expect(
      [[], ['Node'], ['Node', 'Chrome'], ['Node', 'HyperFrames', 'Chrome']].map(listOfNames),
    ).toEqual(['', 'Node', 'Node and Chrome', 'Node, HyperFrames and Chrome']);
  });
});

describe('the report', () => {
  test('with only FFmpeg missing, the desk has nothing to install and the tile says how', () => {
    expect(badgeOf(nothingFetched, false)).toEqual({ text: '1 of 4 missing', tone: 'amber' });
    expect(summaryOf(nothingFetched).text).toMatch(/^Everything the desk installs is here\./);
    expect(guideCommand(FFMPEG_MISSING.guide!)).toBe('sudo apt install ffmpeg');
    expect(versionText(FFMPEG_MISSING, '22.14.0')).toBe('needs any recent release');
  });

  test('a missing piece that nothing can bring turns the badge red', () => {
    const stranded = tools([
      tool('node'),
      tool('hyperframes'),
      tool('chrome', { found: false, action: 'system' }),
      tool('ffmpeg'),
    ]);
    expect(badgeOf(stranded, false)).toEqual({ text: '1 of 4 missing', tone: 'red' });
    expect(summaryOf(stranded).tone).toBe('bad');
    expect(badgeOf(stranded, true).text).toBe('installing');
    expect(badgeOf(null, false).text).toBe('…');
  });

  test('812 MB free for a 1.4 GB install is too little, and the free figure is marked', () => {
    const room = roomWarning(allToFetch, false);
    expect(room).toBe(
      "Not enough room: the install needs about 1.4 GB free, room to unpack and 1 GB for the desk's own data included, and this disk has 812 MB. Free some space, then press refresh.",
    );
    expect(roomWarning(allToFetch, true)).toBeNull();
    expect(roomWarning({ ...allToFetch, disk_free_bytes: null }, false)).toBeNull();
    const free = figuresOf(allToFetch, null, room).find(({ name }) => name === 'free on this disk');
    expect(free).toEqual({ name: 'free on this disk', value: '812 MB', marked: true });
  });

  test('the summary names what the desk fetches and what comes from the system', () => {
    expect(summaryOf(allToFetch).text).toBe(
      'The desk installs Node, HyperFrames and Chrome in its own folder. FFmpeg comes from the system: its tile says how.',
    );
  });

  test('the install question lists each download and leaves FFmpeg to the learner', () => {
    const { title, message } = installQuestion(allToFetch);
    expect(title).toBe('Download 186 MB of video tools?');
    expect(message).toBe(
      "The desk fetches Node 22.14.0 and npm from the npm registry (55 MB), checked against the digests the desk pins; HyperFrames 0.4.2 and its packages from the npm registry (about 33 MB), at the exact versions the desk pins; Chrome headless shell 131.0.6778.85 from Google's Chrome for Testing downloads (about 98 MB). They take about 610 MB on disk, all in /home/ada/.local/share/vellacord/video-tools, and nothing outside that folder changes. FFmpeg is not downloaded: install it yourself, as its tile says.",
    );
  });

  test('removing names what is the desk’s own and what stays', () => {
    const mixed = tools(
      [
        tool('node', { source: 'desk' }),
        tool('hyperframes', { source: 'desk' }),
        tool('chrome'),
        FFMPEG_MISSING,
      ],
      { dir: '/d' },
    );
    expect(removeQuestion(mixed).message).toBe(
      "This deletes /d: the desk's own Node and HyperFrames. Chrome found elsewhere on this machine stays. Video lessons can't be checked or rendered until you install them again.",
    );
    expect(removeQuestion(nothingFetched).message).toMatch(
      /: what an unfinished install left there\. Node, HyperFrames and Chrome found elsewhere on this machine stay\./,
    );
  });
});

describe('an install', () => {
  test.each([
    [
      'Downloading Node 22.14.0 (55 MB)',
      'Error: getaddrinfo ENOTFOUND nodejs.org',
      "The download didn't get through.",
    ],
    [
      'Downloading Node 22.14.0 (55 MB)',
      "https://nodejs.org/dist/v22.14.0/SHASUMS256.txt: Couldn't resolve host name",
      "The download didn't get through.",
    ],
    [
      'Downloading Node 22.14.0 (55 MB)',
      'checksum mismatch for node.tar.xz',
      'The file was deleted because it did not match.',
    ],
    ['Checking free space', 'no space left', 'The disk is too full to start.'],
    [
      'Installing HyperFrames 0.4.2',
      'npm ERR! code EACCES',
      "The desk couldn't write in its folder, /d.",
    ],
    ['Installing HyperFrames 0.4.2', 'ENOSPC: no space left on device', 'The disk filled up.'],
    ['Installing HyperFrames 0.4.2', 'npm wrote nothing for too long', 'It stalled'],
    [
      'Installing HyperFrames 0.4.2',
      'missing its pinned list',
      'This copy of the desk is missing a file',
    ],
    ['Installing HyperFrames 0.4.2', 'exit 1', 'Install again to retry'],
    [
      'Downloading Node 24.21.0 (55 MB)',
      'https://registry.invalid/node.tgz: Couldn\'t connect to server. The download went through the proxy of https-proxy = "http://127.0.0.1:9" (from /h/.npmrc); correct or remove it, then install again.',
      'The download went through the proxy of https-proxy = "http://127.0.0.1:9" (from /h/.npmrc)',
    ],
    [
      'Downloading Chrome headless shell 152 (about 98 MB)',
      'The headless Chrome download stalled: nothing came through the proxy http://p:1 for 60 s.',
      'The headless Chrome download stalled: nothing came through the proxy http://p:1',
    ],
  ])('%s failing with "%s" advises "%s…"', (step, output, advice) => {
    expect(adviceFor({ step, ok: false, output }, '/d')).toMatch(
      new RegExp(`^${advice.replace(/[.()]/g, '\\$&')}`),
    );
  });

  test.each<[Step[], ReturnType<typeof outcomeOf>]>([
    [[], null],
    [
      [
        { step: 'Node 22.14.0', ok: true, output: '' },
        { step: 'Video tools ready', ok: true, output: '' },
      ],
      { kind: 'ready' },
    ],
    [
      [
        { step: 'Node 22.14.0', ok: true, output: '' },
        { step: 'FFmpeg', ok: false, output: 'not found' },
      ],
      { kind: 'needs-ffmpeg' },
    ],
    [
      [
        { step: 'Downloading Node', ok: false, output: '' },
        { step: 'Install stopped', ok: false, output: '' },
      ],
      {
        kind: 'cancelled',
        text: 'Cancelled. What finished before the cancel is kept; install again to finish the rest.',
      },
    ],
    [
      [{ step: 'Unpacking Node 22', ok: false, output: 'tar: EPERM' }],
      {
        kind: 'failed',
        step: 'Unpacking Node 22',
        output: 'tar: EPERM',
        advice: expect.stringContaining("couldn't write in its folder, /d."),
      },
    ],
  ])('the steps %j come to %j', (steps, outcome) => {
    expect(outcomeOf(steps, '/d')).toEqual(outcome);
  });

  test('a printed line is tidied, and a long one cut', () => {
    expect(cleanLine('  added 212 packages — audited 213 in 4s... ')).toBe(
      'added 212 packages, audited 213 in 4s',
    );
    expect(cleanLine('range 1–3')).toBe('range 1-3');
    const long = cleanLine('x'.repeat(300));
    expect([long.length, long.endsWith('…')]).toEqual([240, true]);
    expect(cleanLine('x'.repeat(240))).toBe('x'.repeat(240));
  });

  test('the step log follows the reports, and the tiles follow the log', () => {
    const [node, hyperframes, chrome, ffmpeg] = allToFetch.components as [
      Component,
      Component,
      Component,
      Component,
    ];
    const view = (log = EMPTY_LOG): InstallView => ({
      installing: true,
      log,
      taken: [node, hyperframes, chrome],
      outcome: null,
    });
    expect([node, hyperframes, ffmpeg].map((each) => stateOf(each, view()).text)).toEqual([
      'working',
      'waiting',
      'install it yourself',
    ]);

    let log = logged(EMPTY_LOG, { kind: 'begin', step: 'Downloading Node 22.14.0 (55 MB)' });
    log = logged(log, {
      kind: 'download',
      step: 'Downloading Node 22.14.0 (55 MB)',
      done: 26_000_000,
      total: 52_909_993,
    });
    log = logged(log, { kind: 'line', line: 'fetching…' });
    const downloading = stateOf(node, view(log));
    expect(downloading.text).toBe('downloading');
    expect(downloading.progress?.text).toBe('26 of 53 MB');
    expect(stateOf(hyperframes, view(log)).text).toBe('waiting');
    expect(overallFraction([node, hyperframes, chrome], log)).toBeCloseTo(
      (55 * 26) / 52.909993 / 186,
      3,
    );

    log = logged(log, {
      kind: 'end',
      step: { step: 'Downloading Node 22.14.0 (55 MB)', ok: true, output: '' },
    });
    log = logged(log, {
      kind: 'end',
      step: { step: 'Chrome headless shell 131', ok: true, output: '/c' },
    });
    expect(stateOf(node, view(log))).toEqual({ text: 'installed', tone: 'ok' });
    // A step that found the piece in place did no work: the tile keeps what it said.
    expect(stateOf(chrome, view(log)).text).toBe('to download');

    log = logged(log, {
      kind: 'end',
      step: { step: 'Installing HyperFrames 0.4.2', ok: false, output: 'exit 1' },
    });
    expect(stateOf(hyperframes, view(log)).text).toBe('failed');
    const after = {
      ...view(log),
      installing: false,
      outcome: outcomeOf(
        [{ step: 'Installing HyperFrames 0.4.2', ok: false, output: 'exit 1' }],
        '/d',
      ),
    };
    expect([hyperframes, chrome].map((each) => stateOf(each, after).text)).toEqual([
      'failed',
      'to download',
    ]);
  });
});

describe('the panel', () => {
  test('of two quick reads only the newer is shown', async () => {
    const replies = [Promise.withResolvers<VideoTools>(), Promise.withResolvers<VideoTools>()];
    let asked = 0;
    scriptBridge({ get_video_tools: () => replies[asked++]!.promise });
    const panel = new ToolsPanel();
    const first = panel.refresh();
    const second = panel.refresh();
    replies[1]!.resolve(nothingFetched);
    replies[0]!.resolve(allToFetch);
    await Promise.all([first, second]);
    expect(panel.report).toBe(nothingFetched);
    expect(panel.loading).toBe(false);
  });

  test('a cancel that finds nothing running stops saying cancelling at once', async () => {
    scriptBridge({ cancel_video_tools_install: () => false });
    const panel = new ToolsPanel();
    await panel.cancel();
    expect(panel.cancelling).toBe(false);
  });

  test('a panel opened during an install joins it, and its end sets the outcome', async () => {
    let report = { ...allToFetch, installing: true };
    const bridge = scriptBridge({ get_video_tools: () => report });
    const panel = new ToolsPanel();
    await panel.load();
    expect([panel.installing, panel.taken.map(({ id }) => id)]).toEqual([
      true,
      ['node', 'hyperframes', 'chrome'],
    ]);

    report = { ...nothingFetched };
    panel.ended([{ step: 'FFmpeg', ok: false, output: '' }]);
    await panel.load();
    expect([panel.installing, panel.outcome]).toEqual([false, { kind: 'needs-ffmpeg' }]);
    expect(bridge.count('get_video_tools')).toBe(3);
  });

  test('an install asks first, and a rejected install shows its text with no outcome', async () => {
    const bridge = scriptBridge({
      get_video_tools: () => allToFetch,
      install_video_tools: () => {
        throw 'A video lesson is being made. Change the video tools once it has stopped.';
      },
    });
    const panel = new ToolsPanel();
    await panel.load();
    panel.report = { ...allToFetch, room_needed_bytes: 0 };
    const installing = panel.install();
    expect(askDialog.current?.confirm).toBe('Download and install');
    askDialog.answer(true);
    await installing;
    expect([panel.error, panel.outcome, panel.busy]).toEqual([
      'A video lesson is being made. Change the video tools once it has stopped.',
      null,
      null,
    ]);
    expect(bridge.count('install_video_tools')).toBe(1);
  });
});

test('a finished install keeps its log until the next install reports, and a step that lands reloads', async () => {
  const bridge = scriptBridge({ get_video_tools: () => allToFetch });
  const panel = new ToolsPanel();
  panel.progressed({ kind: 'begin', step: 'Unpacking Node 22.14.0' });
  panel.progressed({
    kind: 'end',
    step: { step: 'Unpacking Node 22.14.0', ok: true, output: '/n' },
  });
  await Promise.resolve();
  expect(bridge.count('get_video_tools')).toBe(1);
  panel.ended([{ step: 'Unpacking Node 22.14.0', ok: true, output: '/n' }]);
  expect(panel.log.steps).toHaveLength(1);
  panel.progressed({ kind: 'begin', step: 'Checking free space' });
  expect(panel.log.steps.map(({ name }) => name)).toEqual(['Checking free space']);
});

// The video tools of the `videoTools` switch, and an install that reports as the desk's does.
import type { Component, Step, VideoTools } from '$lib/api/generated';
import type { Area } from './handlers';
import { pause, refuse } from './refuse';
import type { World } from './world';

const MB = 1_000_000;

const PARTS = [
  {
    id: 'node',
    label: 'Node',
    required: '22 or newer',
    download: 30 * MB,
    disk: 95 * MB,
    version: '24.21.0',
  },
  {
    id: 'hyperframes',
    label: 'HyperFrames',
    required: 'the pinned release',
    download: 12 * MB,
    disk: 60 * MB,
    version: '0.9.4',
  },
  {
    id: 'chrome',
    label: 'Chrome headless shell',
    required: 'the pinned build',
    download: 110 * MB,
    disk: 260 * MB,
    version: '142.0.7444.0',
  },
  { id: 'ffmpeg', label: 'FFmpeg', required: '6 or newer', download: 0, disk: 0, version: '7.1' },
];

export function videoToolsArea(world: World) {
  const state = world.switches.videoTools;
  const found = new Set<string>(
    state === 'ready' ? PARTS.map((part) => part.id) : state === 'no-ffmpeg' ? [] : ['ffmpeg'],
  );
  let installing = state === 'installing';
  let cancelled = false;
  const component = (part: (typeof PARTS)[number]): Component => {
    const here = found.has(part.id);
    const system = part.id === 'ffmpeg';
    return {
      id: part.id,
      label: part.label,
      found: here,
      version: here ? part.version : null,
      path: here ? `~/.local/share/vellacord-reva/video-tools/${part.id}` : null,
      required: part.required,
      source: here ? (system ? 'found' : 'desk') : '',
      download_bytes: here ? 0 : part.download,
      disk_bytes: part.disk,
      action: here
        ? 'none'
        : system
          ? 'system'
          : part.id === 'hyperframes'
            ? 'install'
            : 'download',
      why: here
        ? 'Found.'
        : system
          ? 'Install FFmpeg with your system’s package manager.'
          : 'The desk downloads it for you.',
      guide: !here && system ? 'sudo apt install ffmpeg' : null,
    };
  };
  const tools = (): VideoTools => {
    const components = PARTS.map(component);
    const download = components.reduce((sum, each) => sum + each.download_bytes, 0);
    return {
      ready: components.every((each) => each.found),
      components,
      download_bytes: download,
      disk_bytes: components.reduce((sum, each) => sum + (each.found ? 0 : each.disk_bytes), 0),
      disk_free_bytes: state === 'full' ? 120 * MB : 48_000 * MB,
      room_needed_bytes: 420 * MB,
      dir: '~/.local/share/vellacord-reva/video-tools',
      dir_used: found.size > 1,
      hyperframes_version: '0.9.4',
      node_version: '24.21.0',
      installing,
    };
  };
  const emit = (payload: unknown) => world.bus.emit('video-tools:progress', payload);
  const finish = (done: Step[]) => {
    installing = false;
    world.bus.emit('video-tools:steps', done);
    return done;
  };
  return {
    get_video_tools: () => tools(),
    install_video_tools: async () => {
      if (installing) refuse('The video tools are being installed already.');
      installing = true;
      cancelled = false;
      const done: Step[] = [];
      const step = async (name: string, work: () => Promise<Step>) => {
        emit({ kind: 'begin', step: name });
        const result = cancelled
          ? {
              step: name,
              ok: false,
              output: 'Cancelled. Nothing half done is marked installed; install again to finish.',
            }
          : await work();
        emit({ kind: 'end', step: result });
        done.push(result);
        return result.ok;
      };
      const room = await step('Checking free space', async () => {
        await pause(450);
        return state === 'full'
          ? {
              step: 'Checking free space',
              ok: false,
              output:
                'The install needs about 420 MB free on this disk, and it has 120 MB. Free some space, then install again.',
            }
          : { step: 'Checking free space', ok: true, output: '48000 MB free' };
      });
      if (!room) return finish(done);
      for (const part of PARTS.filter((each) => each.id !== 'ffmpeg' && !found.has(each.id))) {
        const ok = await step(`Installing ${part.label}`, async () => {
          for (let chunk = 1; chunk <= 4 && !cancelled; chunk += 1) {
            await pause(300);
            emit({
              kind: 'download',
              step: `Installing ${part.label}`,
              done: (part.download * chunk) / 4,
              total: part.download,
            });
          }
          emit({ kind: 'line', line: `${part.label} ${part.version}` });
          if (part.id === 'chrome' && state === 'fail') {
            return {
              step: `Installing ${part.label}`,
              ok: false,
              output: 'The download of Chrome headless shell failed: the connection was reset.',
            };
          }
          if (cancelled)
            return {
              step: `Installing ${part.label}`,
              ok: false,
              output: 'Cancelled. Nothing half done is marked installed; install again to finish.',
            };
          found.add(part.id);
          return {
            step: `Installing ${part.label}`,
            ok: true,
            output: `~/.local/share/vellacord-reva/video-tools/${part.id}`,
          };
        });
        if (!ok) return finish(done);
      }
      await step('Finding FFmpeg', async () => {
        await pause(450);
        return found.has('ffmpeg')
          ? { step: 'Finding FFmpeg', ok: true, output: '/usr/bin/ffmpeg' }
          : {
              step: 'Finding FFmpeg',
              ok: false,
              output: 'FFmpeg is not on this machine. Install it with: sudo apt install ffmpeg',
            };
      });
      return finish(done);
    },
    cancel_video_tools_install: () => {
      if (!installing) return false;
      cancelled = true;
      return true;
    },
    remove_video_tools: () => {
      if (installing) refuse('The video tools are being installed. Cancel the install first.');
      for (const part of PARTS) if (part.id !== 'ffmpeg') found.delete(part.id);
      return null;
    },
  } satisfies Area;
}

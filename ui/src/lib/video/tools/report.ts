// What the video tools panel says of a tools report: its badge, summary, room and figures.
import type { Component, VideoTools } from '$lib/api/generated';
import type { BadgeTone } from '$lib/controls';
import { formatSize, listOfNames, shortPath } from './sizes';

/** Where the desk's Node, HyperFrames and their packages come from: npm's registry, or the one
 * the learner's npm settings name. */
export const PACKAGE_REGISTRY = 'the npm registry';
const CHROME_SOURCE = "Google's Chrome for Testing downloads";

export const READY_SUMMARY =
  'All four are here. Video lessons can be checked, snapshotted and rendered on this machine.';

export type Tone = 'ok' | 'warn' | 'bad';

export interface Said {
  text: string;
  tone: Tone;
}

export function toFetch(component: Component): boolean {
  return !component.found && (component.action === 'download' || component.action === 'install');
}

/** A missing piece that neither the desk nor a guide can bring. */
export function unavailable(component: Component): boolean {
  return !component.found && component.action === 'system' && !component.guide;
}

export function badgeOf(
  report: VideoTools | null,
  installing: boolean,
): { text: string; tone: BadgeTone } {
  if (!report) return { text: '…', tone: 'muted' };
  if (installing) return { text: 'installing', tone: 'violet' };
  if (report.ready) return { text: 'ready', tone: 'teal' };
  const missing = report.components.filter((each) => !each.found).length;
  return {
    text: `${missing} of ${report.components.length} missing`,
    tone: report.components.some(unavailable) ? 'red' : 'amber',
  };
}

export function summaryOf(report: VideoTools): Said {
  if (report.ready) return { text: READY_SUMMARY, tone: 'ok' };
  if (report.components.some(unavailable)) {
    return {
      text: "This machine can't make video lessons yet: a piece has no build for it. Its tile says which.",
      tone: 'bad',
    };
  }
  const fetched = report.components.filter(toFetch).map(({ label }) => label);
  if (fetched.length === 0) {
    return {
      text: 'Everything the desk installs is here. FFmpeg comes from the system: its tile says how to add it, then press refresh.',
      tone: 'warn',
    };
  }
  const system = report.components
    .filter((each) => !each.found && !toFetch(each))
    .map(({ label }) => label);
  const fromSystem = system.length
    ? ` ${listOfNames(system)} comes from the system: its tile says how.`
    : '';
  return {
    text: `The desk installs ${listOfNames(fetched)} in its own folder.${fromSystem}`,
    tone: 'warn',
  };
}

/** Why the install cannot start for want of room, or null. */
export function roomWarning(report: VideoTools, installing: boolean): string | null {
  const free = report.disk_free_bytes;
  const needed = report.room_needed_bytes;
  if (installing || report.ready || free === null || needed === 0 || free >= needed) return null;
  return `Not enough room: the install needs about ${formatSize(needed)} free, room to unpack and 1 GB for the desk's own data included, and this disk has ${formatSize(free, 'down')}. Free some space, then press refresh.`;
}

export interface Figure {
  name: string;
  value: string;
  title?: string;
  marked?: boolean;
}

/** The manifest's figures; during an install they count what the install took on. */
export function figuresOf(
  report: VideoTools,
  taken: readonly Component[] | null,
  room: string | null,
): Figure[] {
  const download = taken ? sum(taken, 'download_bytes') : report.download_bytes;
  const disk = taken ? sum(taken, 'disk_bytes') : report.disk_bytes;
  const onDisk = disk > 0 ? `about ${formatSize(disk)}` : report.ready ? 'in place' : 'nothing';
  return [
    { name: 'to download', value: download > 0 ? formatSize(download) : 'nothing' },
    { name: 'takes on disk', value: onDisk },
    {
      name: 'free on this disk',
      value: formatSize(report.disk_free_bytes, 'down'),
      marked: room !== null,
    },
    { name: "the desk's folder", value: shortPath(report.dir, 46), title: report.dir },
  ];
}

function sum(components: readonly Component[], key: 'download_bytes' | 'disk_bytes'): number {
  return components.reduce((total, each) => total + each[key], 0);
}

function described(component: Component, report: VideoTools): string {
  const size = formatSize(component.download_bytes);
  switch (component.id) {
    case 'node':
      return `Node ${report.node_version} and npm from ${PACKAGE_REGISTRY} (${size}), checked against the digests the desk pins`;
    case 'hyperframes':
      return `HyperFrames ${report.hyperframes_version} and its packages from ${PACKAGE_REGISTRY} (about ${size}), at the exact versions the desk pins`;
    case 'chrome':
      return `Chrome headless shell ${component.required} from ${CHROME_SOURCE} (about ${size})`;
    default:
      return `${component.label} (about ${size})`;
  }
}

const ffmpegMissing = (report: VideoTools) =>
  report.components.some(({ id, found }) => id === 'ffmpeg' && !found);

export function installQuestion(report: VideoTools): { title: string; message: string } {
  const fetched = report.components.filter(toFetch).map((each) => described(each, report));
  const ffmpeg = ffmpegMissing(report)
    ? ' FFmpeg is not downloaded: install it yourself, as its tile says.'
    : '';
  return {
    title: `Download ${formatSize(report.download_bytes)} of video tools?`,
    message: `The desk fetches ${fetched.join('; ')}. They take about ${formatSize(report.disk_bytes)} on disk, all in ${report.dir}, and nothing outside that folder changes.${ffmpeg}`,
  };
}

export function removeQuestion(report: VideoTools): { title: string; message: string } {
  const own = report.components.filter((each) => each.found && each.source === 'desk');
  const elsewhere = report.components.filter((each) => each.found && each.source !== 'desk');
  const what = own.length
    ? `the desk's own ${listOfNames(own.map(({ label }) => label))}`
    : 'what an unfinished install left there';
  const stays = elsewhere.length
    ? ` ${listOfNames(elsewhere.map(({ label }) => label))} found elsewhere on this machine ${elsewhere.length === 1 ? 'stays' : 'stay'}.`
    : '';
  return {
    title: 'Remove the video tools?',
    message: `This deletes ${report.dir}: ${what}.${stays} Video lessons can't be checked or rendered until you install them again.`,
  };
}

/** Remove is offered for what the desk put in its folder. */
export function removable(report: VideoTools): boolean {
  return report.dir_used || report.components.some((each) => each.found && each.source === 'desk');
}

import { formatPercent, isKnown } from '$lib/format';
import type { PlanUse } from './take';

const WINDOWS: Record<string, string> = {
  five_hour: '5-hour',
  seven_day: 'weekly',
  seven_day_opus: 'weekly Opus',
  seven_day_sonnet: 'weekly Sonnet',
  overage: 'extra usage',
};

/** A plan's limit window in words; no window is the plan itself. */
export function windowName(window: string | null | undefined): string {
  if (!window) return 'plan';
  return WINDOWS[window] ?? window.replaceAll('_', ' ');
}

/** "5-hour 42%", "weekly limit", "on extra usage", with " as of <time>" when one is known. */
export function planUseReading(
  percent: number | null | undefined,
  window: string | null | undefined,
  time?: string | null,
): string {
  if (!isKnown(percent) && !window) return '';
  let reading: string;
  if (window === 'overage') reading = 'on extra usage';
  else if (!isKnown(percent)) reading = `${windowName(window)} limit`;
  else reading = `${windowName(window)} ${formatPercent(percent)}`;
  return time ? `${reading} as of ${time}` : reading;
}

/** The line that says how the runner's plan stands, or nothing without a report. */
export function planUseLine(use: PlanUse | null | undefined): string {
  if (!use) return '';
  if (use.using_overage) return `on extra usage as of ${use.as_of}`;
  if (use.status === 'rejected')
    return `${windowName(use.window)} limit reached as of ${use.as_of}`;
  return planUseReading(use.used_percent, use.window, use.as_of);
}

const STAGE_WORDS: Record<string, string> = {
  brief: 'Starting',
  plan: 'Planning',
  voice: 'Voicing',
  script: 'Revising',
  sketch: 'Sketching',
  sketch_board: 'Changing a frame',
  build: 'Building',
  assemble: 'Assembling',
  preview: 'Changing a frame',
  final: 'Rendering',
};

/** The live meter's word for a running stage. */
export function stageWord(stage: string): string {
  return STAGE_WORDS[stage] ?? stage;
}

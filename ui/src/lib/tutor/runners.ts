import type { RunnerInfo } from '$lib/api/generated';
import type { Option } from '$lib/controls';

/** The model id that leaves the choice to the runner. */
export const RUNNER_DEFAULT = 'default';

export function modelName(model: string): string {
  return model || 'runner default';
}

/** Those that are ready come first. */
export function runnerOptions(runners: readonly RunnerInfo[]): Option[] {
  return [...runners]
    .sort((a, b) => Number(b.available) - Number(a.available))
    .map(({ provider, label, kind, available }) => ({
      value: provider,
      label,
      description: `${kind === 'local' ? 'Local' : kind.toUpperCase()} · ${available ? 'configured' : 'setup needed'}`,
    }));
}

/** The model that a runner starts with when the learner switches to it. */
export function startingModel(
  runner: Pick<RunnerInfo, 'saved_model' | 'default_model'> | undefined,
  shortlist: readonly string[],
): string {
  if (runner?.saved_model && shortlist.includes(runner.saved_model)) return runner.saved_model;
  return shortlist[0] || runner?.default_model || RUNNER_DEFAULT;
}

/** A runner and its model, as stored. */
export interface StoredChoice {
  runner: string;
  model: string;
}

/**
 * The model a runner takes when the learner chooses it: the stored one when it is the stored
 * runner again, so that switching away and back changes nothing; else the runner's own saved or
 * default one.
 */
export function modelOnChoosing(
  runners: readonly Pick<RunnerInfo, 'provider' | 'saved_model' | 'default_model'>[],
  provider: string,
  stored: StoredChoice | undefined,
): string {
  if (stored && provider === stored.runner) return stored.model;
  const runner = runners.find((one) => one.provider === provider);
  return runner?.saved_model || runner?.default_model || RUNNER_DEFAULT;
}

/** The current model is always on offer, so that trimming a shortlist never changes a tutor. */
export function modelOptions(current: string, shortlist: readonly string[]): Option[] {
  return [...new Set([current, ...shortlist])].filter(Boolean).map((value) => ({
    value,
    label: value === RUNNER_DEFAULT ? 'Runner default' : value,
    description: shortlist.includes(value)
      ? undefined
      : 'Current selection · retained until you choose another model',
  }));
}

export function containsText(text: string, wanted: string): boolean {
  return text.toLowerCase().includes(wanted.toLowerCase());
}

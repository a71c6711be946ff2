import type { RunnerInfo } from '$lib/api/generated';
import type { Option } from '$lib/controls';

/** The tutors to choose from, available ones first, each with its kind and whether it is set up. */
export function tutorOptions(runners: readonly RunnerInfo[]): Option[] {
  return [...runners]
    .sort((one, other) => Number(other.available) - Number(one.available))
    .map((runner) => ({
      value: runner.provider,
      label: runner.label,
      description: `${runner.kind === 'local' ? 'Local' : runner.kind.toUpperCase()} · ${
        runner.available ? 'configured' : 'setup needed'
      }`,
    }));
}

/** The model that a newly chosen tutor starts with. */
export function modelFor(runners: readonly RunnerInfo[], provider: string, model: string): string {
  const runner = runners.find((one) => one.provider === provider);
  return runner?.saved_model || runner?.default_model || model;
}

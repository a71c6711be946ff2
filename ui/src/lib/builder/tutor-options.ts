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

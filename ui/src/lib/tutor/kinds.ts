import type { RunnerKind } from '$lib/api/generated';
import type { Icon } from '$lib/controls';
import Cloud from '@lucide/svelte/icons/cloud';
import Cpu from '@lucide/svelte/icons/cpu';
import Terminal from '@lucide/svelte/icons/terminal';

interface Kind {
  icon: Icon;
  /** One runner of the kind, and all of them. */
  name: string;
  group: string;
  hint: string;
}

export const KINDS: Record<RunnerKind, Kind> = {
  cli: {
    icon: Terminal,
    name: 'CLI agent',
    group: 'CLI agents',
    hint: 'Claude Code, Codex, Gemini and friends, signed in on this machine',
  },
  api: {
    icon: Cloud,
    name: 'API provider',
    group: 'API providers',
    hint: 'A key each: Anthropic, OpenAI, OpenRouter, DeepSeek and more',
  },
  local: {
    icon: Cpu,
    name: 'Local model',
    group: 'Local models',
    hint: 'Ollama on this machine, no account and no network',
  },
};

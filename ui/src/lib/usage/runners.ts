import type { RunnerId, RunnerKind, RunnerMonth } from '$lib/api/generated';

/** In the order of display. */
const LABELS: Record<RunnerId, string> = {
  'claude-cli': 'Claude Code',
  'codex-cli': 'Codex',
  'cursor-cli': 'Cursor Agent',
  'gemini-cli': 'Gemini CLI',
  'deepseek-api': 'DeepSeek API',
  'custom-cli': 'Custom CLI',
  'anthropic-api': 'Anthropic API',
  'openai-api': 'OpenAI API',
  'google-api': 'Google Gemini API',
  'openrouter-api': 'OpenRouter',
  'groq-api': 'Groq API',
  'mistral-api': 'Mistral API',
  'ollama-api': 'Ollama',
};
const ORDER = Object.keys(LABELS);

/** Who pays for a call. */
export type Billing = 'key' | 'plan' | 'free' | 'local';

/** The record outlives runners, so an id that this build does not know is shown as it is. */
export function runnerLabel(runner: string): string {
  return LABELS[runner as RunnerId] ?? runner;
}

export function runnerKind(runner: string): RunnerKind {
  if (runner === 'ollama-api') return 'local';
  return runner.endsWith('-cli') ? 'cli' : 'api';
}

export function billing({ runner, metered }: { runner: string; metered: boolean }): Billing {
  return metered
    ? 'key'
    : ({ cli: 'plan', api: 'free', local: 'local' } as const)[runnerKind(runner)];
}

/** What a runner's maker calls use past a subscription, and whose account it is billed to. */
export function overageTerms(runner: string): { word: string; account: string } {
  return runner === 'codex-cli'
    ? { word: 'credits', account: 'ChatGPT' }
    : { word: 'extra usage', account: 'Claude' };
}

export function inDisplayOrder(rows: readonly RunnerMonth[]): RunnerMonth[] {
  const rank = ({ runner }: RunnerMonth) =>
    ORDER.includes(runner) ? ORDER.indexOf(runner) : ORDER.length;
  return [...rows].sort((a, b) => rank(a) - rank(b) || Number(b.metered) - Number(a.metered));
}

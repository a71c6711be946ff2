// The thirteen tutor runners the desk knows. The preview detects none of them.
import type { RunnerId, RunnerInfo, RunnerKind } from '$lib/api/generated';

interface Runner {
  id: RunnerId;
  provider: string;
  label: string;
  kind: RunnerKind;
  model: string;
  key: string | null;
  web: boolean;
  tools: boolean;
  metered: boolean;
}

const runner = (
  id: RunnerId,
  provider: string,
  label: string,
  kind: RunnerKind,
  model: string,
  web: boolean,
): Runner => ({
  id,
  provider,
  label,
  kind,
  model,
  key: kind === 'api' ? provider : null,
  web,
  tools: true,
  metered: kind === 'api',
});

export const RUNNERS: Runner[] = [
  runner('claude-cli', 'claude', 'Claude Code', 'cli', 'opus', true),
  runner('codex-cli', 'codex', 'Codex', 'cli', 'default', true),
  runner('cursor-cli', 'cursor', 'Cursor Agent', 'cli', 'default', true),
  runner('gemini-cli', 'gemini', 'Gemini CLI', 'cli', 'default', true),
  runner('custom-cli', 'custom', 'Custom CLI', 'cli', 'default', false),
  runner('anthropic-api', 'anthropic', 'Anthropic API', 'api', 'claude-sonnet-5', false),
  runner('openai-api', 'openai', 'OpenAI API', 'api', 'gpt-5.6-terra', false),
  runner('google-api', 'google', 'Google Gemini API', 'api', 'gemini-3-pro', false),
  runner('openrouter-api', 'openrouter', 'OpenRouter', 'api', 'openrouter/auto', false),
  runner('groq-api', 'groq', 'Groq API', 'api', 'llama-4-maverick', false),
  runner('mistral-api', 'mistral', 'Mistral API', 'api', 'mistral-large-latest', false),
  runner('deepseek-api', 'deepseek', 'DeepSeek API', 'api', 'deepseek-chat', false),
  { ...runner('ollama-api', 'ollama', 'Ollama', 'local', 'llama3.2', false), metered: false },
];

/** A runner by its short id ("claude") or its runner id ("claude-cli"). */
export function runnerOf(name: string): Runner | undefined {
  return RUNNERS.find((each) => each.id === name || each.provider === name);
}

export function runnerInfo(each: Runner, savedModel: string | null): RunnerInfo {
  return {
    kind: each.kind,
    provider: each.provider,
    default_model: each.model,
    saved_model: savedModel,
    needs_key: each.key,
    id: each.id,
    label: each.label,
    available: false,
    status: 'unavailable',
    detail: 'Detection requires the desktop app.',
    web: each.web,
    tools: each.tools,
    metered: each.metered,
  };
}

/** A model id the desk would store: 1 to 160 characters, no whitespace or control characters. */
export function validModel(model: string): boolean {
  // eslint-disable-next-line no-control-regex -- control characters are what it refuses
  return model.length > 0 && model.length <= 160 && !/[\s\u0000-\u001f\u007f]/.test(model);
}

// Tutor runners, their models and keys, the agent policy and a sample month of usage.
import type { AgentPolicy, CallSummary, RunnerConfiguration } from '$lib/api/generated';
import type { Area } from './handlers';
import { PROVIDERS_REFUSAL, refuse } from './refuse';
import { RUNNERS, runnerInfo, runnerOf, validModel } from './runners';
import { runnerModels } from './seed';
import { AGENT_POLICY, readRecord, write } from './storage';
import type { World } from './world';

function sampleCalls(): CallSummary[] {
  const now = Date.now();
  const purposes = ['lesson', 'chat', 'review', 'lesson', 'bank'];
  return Array.from({ length: 12 }, (_, index) => {
    const metered = index % 4 === 3;
    return {
      id: `call-${index + 1}`,
      started_at: new Date(now - index * 5_400_000).toISOString(),
      runner: metered ? 'openrouter-api' : 'claude-cli',
      model: metered ? 'openrouter/auto' : 'opus',
      purpose: purposes[index % purposes.length] as string,
      owner_key: null,
      metered,
      status: index === 5 ? 'failed' : 'succeeded',
      duration_ms: 40_000 + index * 3_000,
      cost_usd: metered ? (index === 7 ? null : 0.042) : 0.31 + index / 100,
      input_tokens: 18_000 + index * 900,
      output_tokens: 4_200 + index * 100,
      cached_tokens: 9_000,
      cache_write_5m_tokens: 0,
      cache_write_1h_tokens: 0,
      tokens_estimated: false,
      error_kind: index === 5 ? 'timeout' : null,
      fallback_of: null,
      cli_session_id: null,
      num_turns: metered ? null : 3,
      rate_limit: null,
    };
  });
}

export function agentsArea(world: World) {
  const configurations = new Map<string, RunnerConfiguration>();
  let freeOnly = false;
  const calls = sampleCalls();
  const unknown = () =>
    calls.filter((call) => call.metered && call.cost_usd === null && !acknowledged.has(call.id));
  const acknowledged = new Set<string>();
  const policy = (): AgentPolicy =>
    readRecord<AgentPolicy>(AGENT_POLICY) ?? {
      fallback_agent: null,
      fallback_model: '',
      monthly_budget_usd: world.switches.budget ?? 0,
    };
  const runner = (name: string) => runnerOf(name) ?? refuse(`unknown agent: ${name}`);
  return {
    list_agent_runners: () =>
      RUNNERS.map((each) => runnerInfo(each, configurations.get(each.id)?.models[0] ?? null)),
    get_runner_configuration: ({ runner: name }) => {
      const each = runner(name);
      return configurations.get(each.id) ?? { runner: each.id, models: [], custom_command: '' };
    },
    save_runner_configuration: ({ configuration }) => {
      const invalid = configuration.models.find((model) => !validModel(model));
      if (invalid !== undefined) refuse(`unknown model: ${invalid}`);
      configurations.set(configuration.runner, configuration);
      return configuration;
    },
    get_runner_models: ({ runner: name }) => {
      const each = runner(name);
      if (each.kind === 'local')
        return { models: [], source: 'No local Ollama in the browser preview.', error: null };
      const listed = runnerModels[each.id] ?? [
        ['default', "Runner default · your account's model"],
      ];
      return {
        models: listed.map(([id, label]) => ({
          id,
          label,
          free: false,
          input_usd_per_million: null,
          output_usd_per_million: null,
          context_length: null,
          tools: true,
          json_mode: true,
          reasoning: null,
        })),
        source:
          each.kind === 'cli'
            ? "The runner's built-in list."
            : 'A sample list; the preview does not contact providers.',
        error: null,
      };
    },
    set_runner_key: () => refuse(PROVIDERS_REFUSAL),
    get_secret_store: () => ({
      kind: 'secret-service',
      label: "the browser preview's memory",
      asking: false,
    }),
    select_runner: ({ agent, model, customBin }) => {
      const each = runner(agent);
      if (each.provider === 'ollama') refuse(`Ollama does not have ${model}. Download it first.`);
      world.agent = each.provider;
      world.model = model;
      world.customBin = customBin;
      return null;
    },
    test_agent_connection: ({ agent, model }) => ({
      runner: runner(agent ?? world.agent).id,
      model: model ?? world.model,
      ok: false,
      detail: PROVIDERS_REFUSAL,
      duration_ms: 0,
    }),
    get_openrouter_free_only: () => freeOnly,
    set_openrouter_free_only: ({ freeOnly: value }) => {
      freeOnly = value;
      return null;
    },
    get_agent_policy: () => policy(),
    set_agent_policy: ({ policy: value }) => {
      if (value.fallback_agent && !runnerOf(value.fallback_agent))
        refuse(`unknown agent: ${value.fallback_agent}`);
      if (value.fallback_agent && !validModel(value.fallback_model))
        refuse(`unknown model: ${value.fallback_model}`);
      write(AGENT_POLICY, value);
      return null;
    },
    get_agent_activity: () => calls,
    get_usage_summary: () => {
      const rows = new Map<string, CallSummary[]>();
      for (const call of calls)
        rows.set(`${call.runner}|${call.metered}`, [
          ...(rows.get(`${call.runner}|${call.metered}`) ?? []),
          call,
        ]);
      const sum = (list: CallSummary[], pick: (call: CallSummary) => number | null) =>
        list.reduce((total, call) => total + (pick(call) ?? 0), 0);
      return {
        month: new Date().toISOString().slice(0, 7),
        runners: [...rows.values()].map((list) => ({
          runner: list[0]?.runner ?? '',
          metered: list[0]?.metered ?? false,
          calls: list.length,
          running: 0,
          succeeded: list.filter((call) => call.status === 'succeeded').length,
          failed: list.filter((call) => call.status === 'failed').length,
          usage_limited: 0,
          interrupted: 0,
          cancelled: 0,
          known_cost_usd: sum(list, (call) => call.cost_usd),
          unknown_cost_calls: list.filter((call) => call.cost_usd === null).length,
          overage_calls: 0,
          overage_cost_usd: null,
          input_tokens: sum(list, (call) => call.input_tokens),
          output_tokens: sum(list, (call) => call.output_tokens),
          cached_tokens: sum(list, (call) => call.cached_tokens),
          cache_write_5m_tokens: 0,
          cache_write_1h_tokens: 0,
        })),
        unacknowledged: unknown().map(
          ({ id, started_at, runner: name, model, purpose, status, error_kind }) => ({
            id,
            started_at,
            runner: name,
            model,
            purpose,
            status,
            error_kind,
          }),
        ),
        acknowledged_total: acknowledged.size,
      };
    },
    acknowledge_unknown_costs: ({ ids }) => {
      const current = unknown()
        .map((call) => call.id)
        .sort();
      if (JSON.stringify([...ids].sort()) !== JSON.stringify(current)) {
        refuse(
          'The calls of unknown cost changed since this list was read. Review them again before accepting.',
        );
      }
      for (const id of ids) acknowledged.add(id);
      return null;
    },
    get_local_models: () => ({
      installed: false,
      running: false,
      version: null,
      models: [],
      memory_gb: null,
      install_command: 'Install Ollama in the desktop app, under On this machine.',
      can_install: false,
    }),
    get_local_pulls: () => [],
    install_local_runner: () => refuse(PROVIDERS_REFUSAL),
    start_local_runner: () => refuse(PROVIDERS_REFUSAL),
    pull_local_model: () => refuse(PROVIDERS_REFUSAL),
    remove_local_model: () => refuse(PROVIDERS_REFUSAL),
  } satisfies Area;
}

/*
 * Handles the interface's commands about runners, their keys, the agent policy, usage and local
 * models, and binds each handler to its command name at the end. Runner names arrive as text and
 * become a `RunnerId` before anything acts on them; a name that does not parse ends in a
 * `Refusal`. Handlers that need the profile mostly call `state.db.lock()` inside a single
 * statement, so the lock is given up when that statement ends. Slow work is registered as async,
 * and much of it carries a stop token.
 */
#include "agents/api/api.hpp"
#include "agents/configuration.hpp"
#include "agents/connection.hpp"
#include "agents/local/ollama.hpp"
#include "agents/process.hpp"
#include "agents/store/policy.hpp"
#include "agents/store/usage.hpp"
#include "base/scope_exit.hpp"
#include "base/text.hpp"
#include "commands/areas.hpp"
#include "platform/keychain.hpp"
#include "shell/deepseek_key.hpp"
#include "shell/state.hpp"
#include "storage/config.hpp"

namespace reva::commands {
namespace {

using namespace agents;
using configuration::RunnerConfiguration;
using OptionalText = std::optional<std::string>;

// Counted in bytes, not characters: a key of 4096 bytes passes and one of 4097 is refused.
constexpr std::size_t max_key_bytes = 4096;

// Throws instead of returning an empty value, so callers go on with a runner that is known to
// exist.
RunnerId runner_named(std::string_view name) {
  if (const auto runner = parse_runner(name)) return *runner;
  throw Refusal("unknown runner");
}

std::vector<configuration::RunnerInfo> list_agent_runners(AppState& state, std::stop_token stop) {
  return configuration::list(state.runner, state.selection, stop);
}

// Every check comes before `select`, so a refused choice leaves the earlier selection as it was.
// The model check for Ollama also runs before the database is locked, and so does not hold it up.
void select_runner(AppState& state, std::stop_token stop, const std::string& agent,
                   const std::string& model, const std::string& custom_bin) {
  const auto runner = runner_named(agent);
  if (!valid_model(model)) throw Refusal("enter a valid model ID");
  if (runner == RunnerId::OllamaApi)
    local::validate_chat_model(effective_model(runner, model), stop);
  // The result is dropped, so the call matters only when it throws, which is before anything is
  // stored.
  if (runner == RunnerId::CustomCli) command_words(custom_bin);
  state.selection.select(state.db.lock(), {legacy_id(runner), model, custom_bin});
}

RunnerConfiguration get_runner_configuration(AppState& state, const std::string& name) {
  const auto runner = runner_named(name);
  return configuration::read(state.db.lock(), runner);
}

RunnerConfiguration save_runner_configuration(AppState& state, RunnerConfiguration setup) {
  return configuration::save(state.db.lock(), std::move(setup));
}

models::ModelCatalog get_runner_models(AppState& state, std::stop_token stop,
                                       const std::string& runner, bool refresh) {
  using enum models::Refresh;
  // `refresh` chooses between `Always` and `IfStale`; without it, a catalogue that is still fresh
  // can serve.
  return state.runner.catalogs.discover(runner_named(runner), refresh ? Always : IfStale, stop);
}

ConnectionTest test_agent_connection(AppState& state, std::stop_token stop, OptionalText agent,
                                     OptionalText custom_bin, OptionalText model) {
  // Read in a statement of its own, so that the lock is gone before the connection test starts.
  const auto desk = state.selection.of_desk(state.db.lock());
  return test_connection(state.runner, desk, {agent, custom_bin, model}, stop);
}

// The check for control characters stands before the guard, so a key refused there changes neither
// the keyring nor the state.
void store_key(AppState& state, RunnerId runner, std::string_view key) {
  if (text::has_control(key)) throw Refusal("invalid API key");
  // Even a removal that the keyring refuses takes the profile's copy away.
  const ScopeExit look_again{[&] {
    if (runner == RunnerId::DeepseekApi) shell::look_up_deepseek_key(state);
  }};
  // The guard above runs after this call whether it returns or throws, so a DeepSeek key is looked
  // up again in both cases.
  keychain::set_secret(legacy_id(runner), key);
}

// Checks the name, the kind of runner and the length before the key goes any further.
void set_runner_key(AppState& state, const std::string& name, const std::string& key) {
  const auto runner = parse_runner(name);
  if (!runner) throw Refusal("unknown provider");
  if (kind(*runner) != RunnerKind::Api) throw Refusal("this runner does not use an API key");
  if (key.size() > max_key_bytes) throw Refusal("invalid API key");
  store_key(state, *runner, key);
  // Reached only once the key is stored, so that the next `discover` does not answer from a
  // catalogue fetched under the old one. If storing throws, the catalogue stays.
  state.runner.catalogs.invalidate(*runner);
}

void set_deepseek_api_key(AppState& state, const std::string& key) {
  store_key(state, RunnerId::DeepseekApi, key);
}

struct SecretStoreView {
  keychain::StoreKind kind;
  std::string label;
  /// Whether it waits for the learner to answer it in a window of its own.
  bool asking = false;
};
// Code that walks the struct's description sees only the members listed here, so a new field must
// be added to this list too.
BOOST_DESCRIBE_STRUCT(SecretStoreView, (), (kind, label, asking))

std::string_view store_label(keychain::StoreKind kind) {
  using enum keychain::StoreKind;
  // There is no default case, so the compiler can warn when a new kind of store has no label.
  switch (kind) {
    case Keychain: return "the macOS Keychain";
    case CredentialManager: return "the Windows Credential Manager";
    case SecretService: return "the desktop's secret service";
    case ProfileFile: return "a private file in your profile";
  }
  // Reaching this is undefined behaviour, so `kind` must be one of the four enumerators above.
  std::unreachable();
}

// `asking` holds for the moment of the call, so the interface has to ask again to see it change.
SecretStoreView get_secret_store() {
  const auto kind = keychain::store_kind();
  return {kind, std::string{store_label(kind)}, keychain::is_asking()};
}

bool get_openrouter_free_only(AppState& state) { return api::openrouter_free_only(state.runner); }

void set_openrouter_free_only(AppState& state, bool free_only) {
  // Written as the word "true" or "false", under the key that the api code declares.
  db::set_config(state.db.lock(), api::free_only_key, free_only ? "true" : "false");
}

store::AgentPolicy get_agent_policy(AppState& state) { return store::policy(state.db.lock()); }

void set_agent_policy(AppState& state, const store::AgentPolicy& policy) {
  store::set_policy(state.db.lock(), policy);
}

// Takes the database file rather than the desk's connection, so the handler does not lock
// `state.db`. The two handlers below do the same.
store::MonthSummary get_usage_summary(AppState& state) {
  return store::month_summary(state.database_file());
}

std::vector<store::CallSummary> get_agent_activity(AppState& state) {
  return store::recent(state.database_file());
}

void acknowledge_unknown_costs(AppState& state, const std::vector<std::string>& ids) {
  try {
    store::acknowledge_unknown(state.database_file(), ids);
  } catch (const GenError& error) {
    // A `GenError` becomes a `Refusal` that carries its detail; other exceptions pass through
    // unchanged.
    throw Refusal(std::string{error.detail()});
  }
}

// The pull is kept in `state.pulls`, which `get_local_pulls` lists and `remove_local_model` clears
// of the model.
local::PullState pull_local_model(AppState& state, std::stop_token stop, const std::string& model) {
  return state.pulls.pull(state.tasks, model, stop);
}

std::vector<local::PullState> get_local_pulls(AppState& state) { return state.pulls.all(); }

void remove_local_model(AppState& state, std::stop_token stop, const std::string& model) {
  local::remove(model, stop);
  // Comes after the removal, so a removal that throws leaves the model's pull on record.
  state.pulls.forget(model);
}

}  // namespace

// The names in braces belong to the handler's parameters in order, after the state and any stop
// token. `select_runner` takes agent, model, customBin, but `test_agent_connection` takes agent,
// customBin, model, so a change to a parameter list must be made here as well.
void add_agents(Table& table) {
  table.async("list_agent_runners", list_agent_runners);
  table.async("select_runner", select_runner, {"agent", "model", "customBin"});
  table.sync("get_runner_configuration", get_runner_configuration, {"runner"});
  table.sync("save_runner_configuration", save_runner_configuration, {"configuration"});
  table.async("get_runner_models", get_runner_models, {"runner", "refresh"});
  table.async("test_agent_connection", test_agent_connection, {"agent", "customBin", "model"});

  // A locked keyring waits for the learner, which must not freeze the window.
  table.async("set_runner_key", set_runner_key, {"runner", "value"});
  table.async("set_deepseek_api_key", set_deepseek_api_key, {"key"});
  table.async("get_secret_store", get_secret_store);

  table.sync("get_openrouter_free_only", get_openrouter_free_only);
  table.sync("set_openrouter_free_only", set_openrouter_free_only, {"freeOnly"});
  table.sync("get_agent_policy", get_agent_policy);
  table.sync("set_agent_policy", set_agent_policy, {"policy"});
  table.sync("get_usage_summary", get_usage_summary);
  table.sync("get_agent_activity", get_agent_activity);
  table.sync("acknowledge_unknown_costs", acknowledge_unknown_costs, {"ids"});

  // The first three are bound straight to the local runner's own functions; pulling and removing
  // need handlers because they also touch `state.pulls`.
  table.async("get_local_models", local::status);
  table.async("start_local_runner", local::start);
  table.async("install_local_runner", local::install);
  table.async("pull_local_model", pull_local_model, {"model"});
  table.sync("get_local_pulls", get_local_pulls);
  table.async("remove_local_model", remove_local_model, {"model"});
}

}  // namespace reva::commands

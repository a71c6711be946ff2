/*
 * Keeps each runner's setup in the config store and reports which runners can be used. read and
 * save share the key from setup_key; until something is saved there, read builds a setup from the
 * last-used model and, for the custom runner, the desk's command. list works apart from them: it
 * reads settings through the Runner and joins them with a presence check, so a runner shown as
 * available has not yet been shown to answer.
 */
#include "agents/configuration.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "agents/api/provider.hpp"
#include "agents/local/ollama.hpp"
#include "agents/process.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "storage/config.hpp"
#include "storage/setting_values.hpp"

namespace reva::agents::configuration {
namespace {

constexpr std::size_t max_models = 100;
constexpr std::size_t max_command_bytes = 4096;

// A saved setup takes precedence over the desk's choice, even when its command is empty. Only the
// first word is looked up, so for "my-agent --fast" it is my-agent that must be found; a command
// that cannot be split counts as not found.
bool custom_command_is_found(const Runner& runner, const Selection& selection) {
  const auto setup =
      runner.setting(setup_key(RunnerId::CustomCli)).and_then(json::try_read<RunnerConfiguration>);
  try {
    const auto words = command_words(setup ? setup->custom_command : selection.chosen().custom_bin);
    return process::resolve(words.front()).has_value();
  } catch (const GenError&) {
    return false;
  }
}

std::string_view remedy(RunnerKind kind) {
  switch (kind) {
    case RunnerKind::Cli: return "Executable not found. Install the CLI or correct its path.";
    case RunnerKind::Api: return "Add this provider’s API key to enable its models.";
    case RunnerKind::Local: return "Ollama is stopped. Start it under On this machine.";
  }
  std::unreachable();
}

RunnerInfo describe(RunnerId runner, bool available, std::optional<std::string> saved_model) {
  const bool hosted = kind(runner) == RunnerKind::Api;
  return {.kind = kind(runner),
          .provider = legacy_id(runner),
          .default_model = default_model(runner),
          .saved_model = std::move(saved_model),
          .needs_key = hosted ? std::optional{legacy_id(runner)} : std::nullopt,
          .id = runner,
          .label = label(runner),
          .available = available,
          .status = available ? "configured" : "unavailable",
          .detail = std::string{available ? "Configured. Run a connection test to verify "
                                            "authentication and model access."
                                          : remedy(kind(runner))},
          .web = runner == RunnerId::ClaudeCli,
          .tools = takes_tools(runner),
          .metered = hosted};
}

}  // namespace

namespace {

bool names_a_runner(std::string_view member) {
  return std::ranges::any_of(all_runners(), [&](RunnerId runner) { return id(runner) == member; });
}

const auto last_models =
    db::Setting::prefix("model_", db::Archived::Carried, holds_model, names_a_runner);
const auto setups =
    db::Setting::prefix("runner_setup_", db::Archived::Carried, db::values::json, names_a_runner);

}  // namespace

std::string last_model_key(RunnerId runner) { return last_models.key(id(runner)); }

std::string setup_key(RunnerId runner) { return setups.key(id(runner)); }

RunnerConfiguration read(Connection& db, RunnerId runner) {
  if (const auto stored = db::get_config(db, setup_key(runner))) {
    try {
      auto setup = json::read<RunnerConfiguration>(*stored);
      // IDs that fail the check are left out of the result only; the stored row stays as it is
      // until the next save.
      std::erase_if(setup.models, std::not_fn(valid_model));
      return setup;
    } catch (const json::Error& error) {
      throw Refusal("could not read runner setup: {}", error.what());
    }
  }
  auto model = db::get_config(db, last_model_key(runner)).value_or("");
  // An invalid or absent model becomes empty, and effective_model then settles what the shortlist
  // starts with.
  if (!valid_model(model)) model.clear();
  RunnerConfiguration setup{runner, {effective_model(runner, model)}};
  if (runner == RunnerId::CustomCli) {
    setup.custom_command = db::get_config(db, "custom_agent_bin").value_or("");
  }
  return setup;
}

RunnerConfiguration save(Connection& db, RunnerConfiguration setup) {
  // The limit is checked before duplicates go, so 101 entries are refused even if two are equal.
  if (setup.models.size() > max_models || !std::ranges::all_of(setup.models, valid_model)) {
    throw Refusal("Save at most {} valid model IDs per runner.", max_models);
  }
  std::set<std::string> seen;
  // insert reports true only for the first sight of a model, so a, b, a is stored as a, b with the
  // order kept.
  setup.models =
      lists::filter(setup.models, [&](const auto& model) { return seen.insert(model).second; });

  if (setup.runner != RunnerId::CustomCli) setup.custom_command.clear();
  if (setup.custom_command.size() > max_command_bytes) throw Refusal("Custom command is too long.");
  // Called for its throw alone: a command that cannot be split into words stops here, before
  // anything is written. A blank one is let through.
  if (!text::is_blank(setup.custom_command)) command_words(setup.custom_command);

  db::set_config(db, setup_key(setup.runner), json::write(setup));
  return setup;
}

std::vector<RunnerInfo> list(const Runner& runner, const Selection& selection,
                             const std::stop_token& stop) {
  const auto is_available = [&](RunnerId candidate) {
    // This test has to come first, since the custom runner's program comes from its command and
    // not from runner.binary.
    if (candidate == RunnerId::CustomCli) return custom_command_is_found(runner, selection);
    if (kind(candidate) == RunnerKind::Cli) return runner.binary(candidate).has_value();
    if (kind(candidate) == RunnerKind::Api) return api::key(candidate).has_value();
    return local::reachable(stop);
  };
  return lists::map(all_runners(), [&](RunnerId candidate) {
    return describe(candidate, is_available(candidate), runner.setting(last_model_key(candidate)));
  });
}

}  // namespace reva::agents::configuration

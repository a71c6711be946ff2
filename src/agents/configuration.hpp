#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "agents/runner.hpp"
#include "agents/selection.hpp"

/// What the settings screens keep and show for each runner.
namespace reva::agents::configuration {

struct RunnerConfiguration {
  RunnerId runner = RunnerId::ClaudeCli;
  /// The learner's shortlist.
  std::vector<std::string> models;
  /// Empty for all but the custom runner.
  std::string custom_command;
};
BOOST_DESCRIBE_STRUCT(RunnerConfiguration, (), (runner, models, custom_command))

struct RunnerInfo {
  RunnerKind kind = RunnerKind::Cli;
  std::string provider;
  std::string default_model;
  std::optional<std::string> saved_model;
  /// The name that its key is kept under, if it takes one.
  std::optional<std::string> needs_key;
  RunnerId id = RunnerId::ClaudeCli;
  std::string label;
  bool available = false;
  std::string status;
  std::string detail;
  bool web = false;
  bool tools = false;
  bool metered = false;
};
BOOST_DESCRIBE_STRUCT(RunnerInfo, (),
                      (kind, provider, default_model, saved_model, needs_key, id, label, available,
                       status, detail, web, tools, metered))

/// The setting that holds the model last used with this runner.
std::string last_model_key(RunnerId runner);
/// The setting that holds the runner's stored setup.
std::string setup_key(RunnerId runner);

/// The stored setup; before the first save, one made from the selection's settings.
RunnerConfiguration read(Connection& db, RunnerId runner);
/// Returns the setup as it was stored.
RunnerConfiguration save(Connection& db, RunnerConfiguration setup);

/// Every runner, and whether its program, key or service is there. No model is called.
std::vector<RunnerInfo> list(const Runner& runner, const Selection& selection,
                             const std::stop_token& stop);

}  // namespace reva::agents::configuration

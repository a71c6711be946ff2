#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/runner.hpp"
#include "system/processes/process.hpp"

/// What the adapters of the command-line agents share.
namespace reva::agents::adapters {

/// One call of a command-line agent.
struct CliCall {
  const Runner& runner;
  const RunRequest& request;
  /// The agent's working folder.
  const fs::path& folder;
  /// A folder of the call's own with a path short enough for the agent's sockets.
  const fs::path& sockets;

  void say(std::string_view news) const { runner.say(request.route.runner, news); }
  /// Tells the learner if a key from this source paid for the call, and returns whether one did.
  bool report_billing(const std::optional<std::string>& key_source) const;
  /// "--model" and the model, unless the choice is left to the agent.
  std::vector<std::string> model_arguments() const;
};

/// The agent's own arguments, its standard input, and what it needs added to the environment.
struct Invocation {
  std::vector<std::string> args;
  std::optional<std::string> input;
  std::map<std::string, std::optional<std::string>> environment;
};

/// The object on a line of an agent's output, or null.
Json event_on(std::string_view line);
/// Usage for an agent that reports none.
Usage estimate(const RunRequest& request, std::string_view answer);
/// The variable through which the agent would bill an API key, if it is set.
std::optional<std::string> cli_key_env(RunnerId runner);

}  // namespace reva::agents::adapters

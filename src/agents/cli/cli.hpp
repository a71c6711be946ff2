#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "agents/runner.hpp"
#include "system/processes/child.hpp"

namespace reva::agents::adapters {

/// Answers a request with a command-line agent, in a scratch folder named after the call.
/// Neither the folder nor any process of the agent outlives it.
AdapterResult run_cli(const Runner& runner, const RunRequest& request, std::string_view call_id,
                      const std::stop_token& stop);

/// How the agent at this path is started, before its own arguments.
process::Command launch(RunnerId runner, std::string executable);

}  // namespace reva::agents::adapters

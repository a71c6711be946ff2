#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agents/cli/agent.hpp"

/// Codex writes one JSON event a line, and leaves its answer in a file.
namespace reva::agents::adapters {

Invocation codex_invocation(const CliCall& call);
AdapterResult codex_answer(const CliCall& call, const process::Captured& run);
/// When Codex refused to start over a feature or setting of ours that this version does not know,
/// takes it out of the arguments and gives true, so that the call can be made again without it.
bool drop_unknown_setting(Invocation& invocation, const process::Captured& run);

/// The message of an error event.
std::optional<std::string> codex_error(const Json& event);
/// The learner's sentence for the last error Codex reported: a refused key says what to do.
std::string codex_ended(std::string_view error);
/// Whether a message speaks of the plan's limit.
bool codex_limit(std::string_view message);
/// The first line of the output that says an action was refused.
std::optional<std::string> codex_refusal(std::string_view output);

}  // namespace reva::agents::adapters

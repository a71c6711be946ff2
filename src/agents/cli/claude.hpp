#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "agents/cli/agent.hpp"
#include "base/files.hpp"

/// Claude Code writes one JSON event a line, and ends with a result envelope.
namespace reva::agents::adapters {

Invocation claude_invocation(const CliCall& call);
/// Where a call's sockets go: Claude Code moves them to the shared temporary folder when the path
/// it is given is too long for a socket's, so each call has a short one of its own in the desk's
/// temporary folder, or in /tmp where that folder's path is long, named after the scratch folder
/// that `forget_claude_sockets_of` clears in both.
fs::path claude_sockets_folder(const fs::path& scratch, std::string_view call_id);

/// The socket folder of one call of Claude Code, a lesson's or a video stage's, made at once and
/// removed with the call.
class ClaudeSockets {
 public:
  ClaudeSockets(const fs::path& scratch, std::string_view call_id);

  const fs::path& path() const { return folder_.path(); }

 private:
  files::Scratch folder_;
};

/// What every call of Claude Code, a lesson's or a video stage's, is given beyond its own: the
/// folder of its sockets, named by its own variable and as the learner's runtime folder, which it
/// takes first and would leave a folder of sockets in; and no telemetry, whose queue it would keep
/// in the learner's home.
std::map<std::string, std::optional<std::string>> claude_environment(const fs::path& sockets);

/// Removes the socket folders that calls cut short by a crash of the desk left behind.
std::size_t forget_claude_sockets_of(const fs::path& scratch);
AdapterResult claude_answer(const CliCall& call, const process::Captured& run);
/// The error to end the call with at once, when an event shows that retrying cannot help: the
/// agent would go on retrying a refused sign-in for minutes, and a rate limit past the call's end.
std::optional<GenError> claude_refusal(const CliCall& call, const Json& event,
                                       std::chrono::milliseconds time_left);

/// The progress to report for a retry the agent waits out: "held back by a rate limit; trying
/// again in 20 s". Nothing for any other event.
std::optional<std::string> claude_retry_news(const Json& event);

/// What an envelope says was used. Without `estimate`, one that has no counts leaves them unknown.
Usage claude_usage(const Json& envelope, std::string_view prompt, std::string_view answer,
                   bool estimate);
/// The prompt-cache writes in one of Anthropic's usage objects, and nothing else.
Usage cache_writes(const Json& usage);
/// Whether a rate-limit event refuses work, with no extra usage to carry on with.
bool limit_stopped(const Json& event);
/// Why a failed envelope failed, and the sentence for the learner.
std::pair<StopKind, std::string> claude_failure(const Json& envelope, bool limited);

}  // namespace reva::agents::adapters

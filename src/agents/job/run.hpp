#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "agents/job/stop_signal.hpp"
#include "agents/job/watch.hpp"
#include "agents/runner.hpp"

namespace reva::agents::job {

/// The result of a stage that was not refused.
struct StageRun {
  /// A stage refused before its process started, without being an error.
  static StageRun unstarted(const JobSpec& spec, StopKind kind);

  JobOutcome outcome;
  std::string model;
  std::optional<std::string> call_id;
  /// Why the ledger row could not be finished, if it could not.
  std::optional<std::string> record_error;
  std::uint64_t elapsed_ms = 0;
};

struct RunSettings {
  /// The desk's environment, from which the stage's is made.
  Environment env;
  /// How often Codex's session file is read.
  std::chrono::milliseconds tick{5000};
  std::size_t line_limit = 32 << 20;
};

/// Runs one agent stage in its own process group, metered and stopped as its spec says, and
/// records it in the ledger. Throws `GenError` when the stage is refused or cannot start. Nothing
/// it started outlives it.
StageRun run(const RunSettings& settings, const Runner& agent_runner, const JobSpec& spec,
             const StopReceiver& stop, const Sink& sink);

}  // namespace reva::agents::job

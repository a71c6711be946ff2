#pragma once

#include <optional>
#include <string>
#include <variant>

#include "agents/job/run.hpp"
#include "storage/sqlite.hpp"

/// Keeps a take's row in step with its running stage, each write on a short connection of its
/// own, so that a crash of the desk leaves the row telling the truth.
namespace reva::video::jobs {

using agents::job::JobSpec;
using agents::job::StageRun;
using RunResult = std::variant<StageRun, GenError>;

/// The status and stop kind a take's row keeps after a stop of this kind.
struct StoppedRow {
  std::string_view status;
  std::string_view kind;
};
StoppedRow stopped_row(agents::StopKind kind);
/// The plan-limit report of the runner's latest call that had one, as it was stored.
std::optional<std::string> latest_rate_limit(Connection& db, agents::RunnerId runner);

/// Checks that the stage may run for this take, narrows its cap to what the video has left, and
/// marks the take running. Gives the spec to run with.
JobSpec begin_row(const fs::path& database, const std::string& take, const JobSpec& spec);
/// Stores the stage's process group, so that a quit or the next start can stop it.
void record_start(const fs::path& database, const std::string& take, std::int32_t pgid,
                  const std::string& started);
/// Adds what the stage spent and turns its outcome into the take's state.
void end_row(const fs::path& database, const std::string& take, const JobSpec& spec,
             const RunResult& result);
/// Why the next stage would run on extra usage past a plan limit the video did not opt in to.
std::optional<std::string> overage_ahead(Connection& db, agents::RunnerId runner, Instant now);

}  // namespace reva::video::jobs

#pragma once

#include <cstdint>

#include "storage/sqlite.hpp"

namespace reva::agents::job {

struct Swept {
  /// Stages' process groups that were still running, and were ended.
  std::int64_t killed = 0;
  std::int64_t interrupted = 0;
};

/// At start-up: ends the process groups of stages that the last run left running, when they are
/// still the same processes, by the desk's one ending rule, and marks every take that was running
/// as interrupted.
Swept sweep_video_jobs(Connection& db);

}  // namespace reva::agents::job

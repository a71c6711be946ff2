#pragma once

#include <cstdint>

#include "storage/sqlite.hpp"

namespace reva::agents::job {

struct Swept {
  std::int64_t killed = 0;
  std::int64_t interrupted = 0;
};

/// At start-up: kills the process groups of stages that the last run left running, when they are
/// still the same processes, and marks every take that was running as interrupted.
Swept sweep_video_jobs(Connection& db);

}  // namespace reva::agents::job

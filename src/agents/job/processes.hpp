#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "base/time.hpp"

/// What the kernel says of processes and process groups, for stopping what a stage left behind.
namespace reva::agents::job {

/// When the process started, to the microsecond; nothing when it is gone or cannot be read.
std::optional<Instant> process_start_time(pid_t pid);
/// The processes of a group; nothing when the list cannot be read or holds 4,096 or more.
std::optional<std::vector<pid_t>> group_members(pid_t pgid);
/// When the machine last started.
std::optional<Instant> boot_time();

}  // namespace reva::agents::job

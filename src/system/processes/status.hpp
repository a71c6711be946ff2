#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <sys/types.h>

/// What the system tells of running processes: the one reader of the process table.
namespace reva::process {

/// What the system tells of a running process.
struct Status {
  /// 'Z' while it waits to be reaped.
  char state = 0;
  pid_t parent = 0;
  pid_t group = 0;
  /// When it started, in ticks since the machine did.
  std::uint64_t started = 0;
  /// Its threads, the first among them while it waits to be reaped.
  int threads = 1;

  /// Whether any of it still runs: a process whose first thread has ended, and so waits to be
  /// reaped, may still have another in the middle of a write.
  bool runs() const { return state != 'Z' || threads > 1; }
};

/// Nothing once it has gone, or where the system does not tell.
std::optional<Status> status_of(pid_t pid);
/// Calls `found` for every process but this one, where the system tells.
void for_each_process(const std::function<void(pid_t, const Status&)>& found);
/// When `pid` started, in the system's own units; nothing once it has gone.
std::optional<std::uint64_t> started_at(pid_t pid);

}  // namespace reva::process

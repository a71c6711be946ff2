#pragma once

#include <chrono>
#include <string_view>

#include <sys/types.h>

/// A desk that is killed cannot end its children, so a watcher of its own does: a program that
/// learns of each child's group as it starts and ends, and the moment the desk is gone, by whatever
/// death, ends the groups still running and every process that carries a child's mark, as the
/// desk would have. A watcher that dies first is replaced, and told of every group that runs.
namespace reva::process {

/// Starts the watcher, once; groups started before it are not watched. `mark` is the start of the
/// environment entry that marks each child's programs, which the child's group completes.
void watch_groups(std::string_view mark);
/// Called by the group records alone. `minder` is the process that ends `group` when the desk
/// dies, or 0.
void watch_group(pid_t group, pid_t minder);
void unwatch_group(pid_t group);

/// How long after its end a watcher is replaced, once it has ended `quick_ends` times in a row soon
/// after its start: at once after a steady run, then after a pause that doubles; and after so many
/// quick ends that the desk went on without one, a minute later, and then longer, so that a desk
/// that runs for weeks gets its watcher back.
std::chrono::milliseconds watcher_restart_delay(int quick_ends);

}  // namespace reva::process

#pragma once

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

}  // namespace reva::process

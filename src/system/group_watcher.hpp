#pragma once

#include <sys/types.h>

/// A desk that is killed cannot end its children, so a watcher of its own does: a process that
/// learns of each child's group as it starts and ends, and the moment the desk is gone, by whatever
/// death, ends the groups still running as the desk would have.
namespace reva::process {

/// Starts the watcher, once; groups started before it are not watched.
void watch_groups();
/// Called by the group records alone.
void watch_group(pid_t group);
void unwatch_group(pid_t group);

}  // namespace reva::process

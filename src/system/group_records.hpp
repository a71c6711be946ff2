#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <sys/types.h>

#include "base/files.hpp"

/// A desk that is killed cannot end its children. So while a child runs, its process group is
/// written down, and the next start ends the groups that a desk no longer running left behind.
namespace reva::process {

/// What tells this process apart from a later one that is given the same id; nothing once it has
/// ended.
std::optional<std::string> start_stamp(pid_t pid);

/// From now on, each child's group is written down in `folder` while it runs, and a watcher ends
/// the groups still running the moment the desk dies.
void record_groups_in(const fs::path& folder);
/// Called by `Child` alone.
void record_group(pid_t group);
void forget_group(pid_t group);

/// Ends the groups written down in `folder` by desks that no longer run, if their first process
/// is still the one that was written down, and forgets them. Gives how many were ended.
std::size_t end_orphaned_groups(const fs::path& folder);

}  // namespace reva::process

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

/// From now on, each child's group is written down in `folder` while it runs, each child carries
/// this desk's mark, and a watcher ends the groups still running and every process with the mark
/// the moment the desk dies.
void record_groups_in(const fs::path& folder);
/// The environment entry that marks a program of this desk's, once groups are recorded.
std::optional<std::string> desk_mark();
/// The start of the entry that marks a child of this desk's, which its group's id completes.
std::string child_mark_start();
/// Called by `Child` alone.
void record_group(pid_t group, pid_t minder);
void forget_group(pid_t group);

/// What a start found that a desk no longer running left behind.
struct Orphans {
  std::size_t groups = 0;
  /// Processes with such a desk's mark that had left its groups.
  std::size_t strays = 0;
};

/// Ends what desks that no longer run left of their programs, as a desk ends its own: the groups
/// written down in `folder` whose first process is still the one that was written down, and the
/// processes that carry the mark of such a desk of the same data. Forgets the groups.
Orphans end_orphaned_groups(const fs::path& folder);

}  // namespace reva::process

#pragma once

#include <sys/types.h>

namespace reva::process {

/// Whether a process other than `leader`, and not merely waiting to be reaped, is in `group`.
/// Where the system does not tell, none is.
bool has_members_besides(pid_t group, pid_t leader);
/// Whether any process of `group` runs.
inline bool has_members(pid_t group) { return has_members_besides(group, 0); }
/// Whether `pid` has ended, reaped or not.
bool has_ended(pid_t pid);

}  // namespace reva::process

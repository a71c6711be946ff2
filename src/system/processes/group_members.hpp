#pragma once

#include <initializer_list>

#include <sys/types.h>

namespace reva::process {

/// Whether a process other than those `known`, and not merely waiting to be reaped, is in `group`.
/// Where the system does not tell, none is.
bool has_members_besides(pid_t group, std::initializer_list<pid_t> known);
/// Whether any process of `group` runs.
inline bool has_members(pid_t group) { return has_members_besides(group, {}); }
/// Whether `pid` has ended, reaped or not.
bool has_ended(pid_t pid);

}  // namespace reva::process

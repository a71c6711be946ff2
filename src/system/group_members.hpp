#pragma once

#include <sys/types.h>

namespace reva::process {

/// Whether a process other than `leader`, and not merely waiting to be reaped, is in `group`.
/// Where the system does not tell, none is.
bool has_members_besides(pid_t group, pid_t leader);

}  // namespace reva::process

#pragma once

#include <cstdint>

#include <sys/types.h>

/// What Linux tells about running programs.
namespace reva::bench {

/// The most that the process has had in memory, with its shared libraries counted whole.
double peak_megabytes(pid_t process);

/// The memory of one process, each page that is shared split among its users.
double process_megabytes(pid_t process);

/// The memory of all processes of a group. A page that is shared is split among its users.
double group_megabytes(pid_t group);

/// The heaps and stacks of one process, which no other program shares: unlike the figures above,
/// they do not move when other programs start or end that use the same libraries.
double anonymous_megabytes(pid_t process);

/// The heaps and stacks of all processes of a group.
double group_anonymous_megabytes(pid_t group);

/// How often any thread of the process has been given a processor.
std::int64_t times_run(pid_t process);
/// What of a process's memory no other process shares.
double private_megabytes(pid_t process);

}  // namespace reva::bench

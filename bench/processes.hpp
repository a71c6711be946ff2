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

/// How often any thread of the process has been given a processor.
std::int64_t times_run(pid_t process);

}  // namespace reva::bench

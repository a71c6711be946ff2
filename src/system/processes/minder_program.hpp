#pragma once

#include <optional>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "system/processes/minder.hpp"
#include "system/processes/own_programs.hpp"

/// The minder as a small program of its own, which the desk spawns ahead of the program it will
/// mind: a start then costs little more than the program's own, and the minder holds no copy of
/// the desk's memory.
namespace reva::process {

/// The name of the minder's program, which lies beside the desk's.
inline constexpr char minder_program_name[] = "vellacord-mind";

/// The desk's ends of one start's pipes, and the process at their other ends.
struct StartEnds {
  pid_t process = 0;
  Descriptor gate;
  Descriptor report;
  Descriptor ended;
  Descriptor hold;
};

/// A minder that waits for the program it is to mind.
struct Spare {
  StartEnds ends;
  /// Where its plan goes, the program and its streams.
  Descriptor plan;
};

/// Spawns a spare minder, whose own environment is `environment`. Nothing when there is no
/// minder's program beside the desk's; the error number in `failure` when it could not be spawned.
std::optional<Spare> spawn_spare(const OwnEnvironment& environment, int& failure);

/// Hands `launch` to `spare`, through a socket that no other process can reach; false when the
/// spare can no longer take it.
bool hand_over(Spare& spare, const Launch& launch);

/// The minder program's own start: waits for its plan and begins the program. One that the desk
/// gives up on, by dying or by ending, ends at once.
[[noreturn]] void run_minder_program();

}  // namespace reva::process

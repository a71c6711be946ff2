#pragma once

#include <optional>

#include <sys/types.h>

#include "system/minder.hpp"

/// The minder as a small program of its own, which the desk spawns: a start then costs what a spawn
/// costs, and the minder holds no copy of the desk's memory.
namespace reva::process {

/// The name of the minder's program, which lies beside the desk's.
inline constexpr char minder_program_name[] = "vellacord-mind";

/// Spawns the minder's program for `launch` with these ends of the start's pipes, and hands it what
/// it needs through a pipe of its own, where no other process can read it. Nothing when there is
/// no such program beside the desk's; the error number in `failure` when it could not be spawned.
std::optional<pid_t> spawn_minder(const Launch& launch, const StartPipes& pipes, int& failure);

/// The minder program's own start: reads what the desk handed it and begins the program.
[[noreturn]] void run_minder_program();

}  // namespace reva::process

#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "system/processes/minder.hpp"
#include "system/processes/own_programs.hpp"

/// The minder as a small program of its own, which the desk spawns ahead of the program it will
/// mind: a start then costs little more than the program's own, and the minder holds no copy of
/// the desk's memory.
namespace reva::process {

/// The name of the minder's program, one of the desk's own.
inline constexpr char minder_program_name[] = "vellacord-mind";

/// Where the minder finds the start's pipes, and the socket its plan comes through.
enum Place : int { gate_at = 3, report_at = 4, ended_at = 5, hold_at = 6, plan_at = 7 };
inline constexpr std::array places{gate_at, report_at, ended_at, hold_at, plan_at};

/// What comes first through the plan's socket, with the standard streams it names as descriptors.
struct PlanHead {
  /// A bit for each stream that comes; the others are the null device.
  std::uint32_t streams = 0;
  /// How many bytes of plan follow.
  std::uint32_t size = 0;
};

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

/// Spawns a spare minder, whose own environment is `environment`. Nothing when the minder's
/// program cannot be had; the error number in `failure` when it could not be spawned.
std::optional<Spare> spawn_spare(const OwnEnvironment& environment, int& failure);

/// Hands `launch` to `spare`, through a socket that no other process can reach; false when the
/// spare can no longer take it.
bool hand_over(Spare& spare, const Launch& launch);

/// The minder program's own start: waits for its plan and begins the program. One that the desk
/// gives up on, by dying or by ending, ends at once.
[[noreturn]] void run_minder_program();

}  // namespace reva::process

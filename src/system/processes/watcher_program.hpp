#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <sys/types.h>

#include "system/processes/own_programs.hpp"

/// The watcher: a small program of the desk's own, which the desk spawns, that learns of each
/// child's group as it starts and ends, and the moment the desk is gone, by whatever death, ends
/// the groups still running and every process that carries a child's mark, as the desk would have.
namespace reva::process {

/// The name of the watcher's program, which is not the desk's name, so that whatever ends the desk
/// by its name leaves its watcher be.
inline constexpr char watcher_program_name[] = "vellacord-watch";

/// Where the watcher reads its notices.
inline constexpr int notices_at = 3;

/// The mark, as it comes first through the pipe: its size, then its bytes.
using MarkSize = std::uint16_t;
inline constexpr std::size_t max_mark = 512;

/// One change, written whole: a pipe never splits a write this small.
struct Notice {
  pid_t group = 0;
  /// The process that ends the group in the desk's stead, or 0.
  pid_t minder = 0;
  bool running = false;
};

/// Spawns the watcher, which reads notices from the pipe whose ends these are, and hands it `mark`,
/// the start of the environment entry that marks each child's programs, which the child's group
/// completes. Its own environment is `environment`. Nothing when the watcher's program cannot be
/// had; the error number in `failure` when it could not be spawned.
std::optional<pid_t> spawn_watcher(int notices_read, int notices_write, std::string_view mark,
                                   const OwnEnvironment& environment, int& failure);

/// The watcher program's own start.
[[noreturn]] void run_watcher_program();

}  // namespace reva::process

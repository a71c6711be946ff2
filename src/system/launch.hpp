#pragma once

#include <functional>
#include <optional>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "base/files.hpp"

/// How a program of the desk's comes to run: in a group of its own, with none of the desk's
/// descriptors, signal handlers or blocked signals, and only once the desk has let it.
namespace reva::process {

/// All that the new process needs, made before it starts, since it may allocate nothing.
struct Launch {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* folder = nullptr;
  /// Its standard input, output and errors; -1 is the null device.
  int streams[3] = {-1, -1, -1};
  /// Asked to end the moment the desk dies, where the system can do that.
  bool dies_with_desk = false;
  /// The environment entry that the desk's programs carry, for the minder of one that dies with
  /// the desk to find whatever it started; null when there is none.
  const char* mark = nullptr;
  /// The environment entry that marks what this child starts, whose last `group_digits` bytes the
  /// program's group id takes once it is known; null when there is none.
  char* child_mark = nullptr;
  std::size_t group_digits = 0;
};

/// Becomes the minder of `launch`'s program, which it starts, given the start's pipes at these
/// descriptors. Called by the minder alone.
[[noreturn]] void begin_minded(const Launch& launch, int gate, int report, int ended, pid_t desk,
                               int limit);

/// Completes `launch`'s child mark with `group`. Safe in a forked child.
void complete_child_mark(const Launch& launch, pid_t group);

/// The new process, and the error number of what kept its program from running, or 0.
struct Launched {
  pid_t pid = 0;
  int failure = 0;
  /// The process to reap, when it is not `pid` itself: the program's minder, which stays in the
  /// program's group until it is killed, so that the group's id stays the desk's.
  pid_t minder = 0;
  /// Where the minder writes the program's wait status once it has reaped it.
  Descriptor ended;
};

/// Starts `launch`, and lets its program run only once `admit`, given the program and its minder
/// or 0, has returned. A process whose desk
/// has died in between, or whose `admit` threw, ends without running it. Called by `Child` alone.
Launched launch(const Launch& launch, const std::function<void(pid_t, pid_t)>& admit);

}  // namespace reva::process

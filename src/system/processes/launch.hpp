#pragma once

#include <functional>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "system/processes/new_process.hpp"
#include "system/processes/own_programs.hpp"

/// How a program of the desk's comes to run: in a group of its own, with none of the desk's
/// descriptors, signal handlers or blocked signals, and only once the desk has let it.
namespace reva::process {

/// The new process, and the error number of what kept its program from running, or 0.
struct Launched {
  pid_t pid = 0;
  int failure = 0;
  /// The process to reap, when it is not `pid` itself: the program's minder, which stays in the
  /// program's group until the desk lets it go, so that the group's id stays the desk's.
  pid_t minder = 0;
  /// Where the minder writes the program's wait status once it has reaped it.
  Descriptor ended;
  /// Closing it tells the minder that the desk is done with the program: it ends what is left of
  /// it, then itself.
  Descriptor hold;
};

/// Starts `launch`, and lets a program that dies with the desk run only once `admit`, given the
/// program and its minder or 0, has returned; one that outlives the desk is not written down, and
/// runs at once. A process whose desk has died in between, or whose `admit` threw, ends without
/// running it. A minder gets `own` as its environment. On Linux no start forks the desk: each
/// program that dies with it has a minder, and the rest are spawned. Called by `Child` alone.
Launched launch(const Launch& launch, const OwnEnvironment& own,
                const std::function<void(pid_t, pid_t)>& admit);

}  // namespace reva::process

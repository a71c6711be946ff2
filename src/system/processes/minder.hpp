#pragma once

#include <sys/types.h>

#include "system/processes/new_process.hpp"

/// A program that dies with the desk runs under a minder: a small process in the program's group,
/// which starts the program, reaps it, and tells the desk how it ended. The program's parent-death
/// signal reaches the program alone, so whatever it started would run on once the desk and its
/// watcher were killed together; so the minder ends it all when the desk dies, and when the desk
/// is done with the program, by the rule of `ending.hpp`. It adopts whatever the program leaves
/// behind, so that it knows at once when nothing is left, and ends that too.
namespace reva::process {

/// The name that a minder goes by, so that whatever ends the desk by its name leaves it be.
inline constexpr char minder_name[] = "vellacord-mind";

/// The minder's ends of the pipes of one start.
struct StartPipes {
  /// Where the desk lets the program run, once it has written it down.
  int gate = -1;
  /// Where the minder tells the desk the program's id, as a `Begun`, and where a failure to run it
  /// is written; it closes when the program runs.
  int report = -1;
  /// Where the minder writes the program's wait status once it has reaped it.
  int ended = -1;
  /// What the desk closes once it is done with the program, or writes a byte to when it lets the
  /// program go.
  int hold = -1;
};

/// What the minder tells the desk first, in one write: the program's id, or why there is none.
struct Begun {
  pid_t program = 0;
  int failure = 0;
};

/// What the minder tells the desk once it has reaped the program, in one write.
struct Ended {
  /// The program's wait status.
  int status = 0;
  /// Whether anything that the program started still ran then. Once nothing does, nothing of it
  /// can start anything again, as whatever it left behind comes to the minder.
  bool left = false;
};

/// Becomes the minder of `launch`'s program, and starts it. Called by the minder's program alone,
/// with the limit of descriptors to close.
[[noreturn]] void begin_minded(const Launch& launch, const StartPipes& pipes, pid_t desk,
                               int limit);

}  // namespace reva::process

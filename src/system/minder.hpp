#pragma once

#include <sys/types.h>

/// A program that dies with the desk runs under a minder: a small process, a fork of the desk's, in
/// the program's group. The program's parent-death signal reaches the program alone, so whatever
/// it started would run on once the desk and its watcher were killed together; the minder sees the
/// desk die and ends all of it, politely, then firmly. While the desk lives, the minder reaps the
/// program, tells the desk its status, and waits to be killed. Safe in a forked child, as it
/// allocates nothing.
namespace reva::process {

/// The name that a minder goes by, so that whatever ends the desk by its name leaves it be.
inline constexpr char minder_name[] = "vellacord-mind";

/// What the program writes to a pipe of the desk's goes through the minder, which outlives the
/// desk's end by the grace.
struct Relay {
  /// What the program writes to, and where it goes; -1 once it has closed.
  int source = -1;
  int sink = -1;
};
inline constexpr int relayed_streams = 2;
using Relays = Relay[relayed_streams];

/// Minds `program`, a child of this process in its group, for the `desk` that forked this process.
/// `mark` is the environment entry that what the child starts carries, or null; `ended` is where
/// the program's wait status is written.
[[noreturn]] void mind(pid_t program, pid_t desk, const char* mark, int ended, Relays& relays);

}  // namespace reva::process

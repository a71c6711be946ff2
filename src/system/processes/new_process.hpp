#pragma once

#include <cstddef>
#include <initializer_list>

#include <spawn.h>
#include <sys/types.h>

/// What runs in a new process before its program does. A fork of a desk that has many threads may
/// call only what is safe there, so all of this makes system calls on memory it was given, and
/// allocates nothing.
namespace reva::process {

/// All that the new process needs, made before it starts.
struct Launch {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* folder = nullptr;
  /// Its standard input, output and errors; -1 is the null device.
  int streams[3] = {-1, -1, -1};
  /// Asked to end the moment the desk dies, where the system can do that.
  bool dies_with_desk = false;
  /// The environment entry that marks what this child starts, whose last `group_digits` bytes the
  /// program's group id takes once it is known; null when there is none.
  char* child_mark = nullptr;
  std::size_t group_digits = 0;
};

/// How a new process that cannot go on tells why: the error number, written to `report`.
using Failed = void (*)(int report, int number);

/// Reads exactly `size` bytes into `bytes`; false when the other end closed or failed first.
bool read_all(int from, void* bytes, std::size_t size);

/// Writes `number` to `report` and exits.
[[noreturn]] void fail(int report, int number);

/// The highest descriptor that may be open, for those who close them all.
int open_max();

/// Closes every descriptor above the standard streams but `kept`, which rise.
void close_all_but(std::initializer_list<int> kept, int limit);

/// Makes `launch`'s streams the standard ones.
void connect(const Launch& launch, int report, Failed failed);

/// Gives every signal its standard action.
void restore_signals();

/// Makes `attributes` spawn a program in a group of its own, with every signal at its default and
/// none held.
void in_own_group(posix_spawnattr_t& attributes);

/// Waits for the desk's word; a desk that closed the gate without one died, or could not write the
/// child down, and the process ends.
void wait_for_gate(int gate);

/// Completes `launch`'s child mark with `group`, whether or not it was completed before.
void complete_child_mark(const Launch& launch, pid_t group);

/// Runs `launch`'s program, with its mark completed and no signal blocked.
[[noreturn]] void run(const Launch& launch, int report);

}  // namespace reva::process

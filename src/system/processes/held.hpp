#pragma once

#include <cstdint>
#include <optional>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "system/processes/status.hpp"

/// A process held by a handle that names it alone, taken when it is first seen. Its number passes
/// to another process once it has ended and been reaped; the handle does not, so that whatever is
/// sent through it never reaches a process that merely took the number since.
///
/// Where the system gives such handles (Linux's pidfd), it is one. Elsewhere it is the number and
/// the start time seen with it, and a signal goes only where the two still agree: a number reused
/// between that look and the signal is the one gap left there.
namespace reva::process {

class Held {
 public:
  /// The process that has the id `pid` now; nothing where none has.
  static std::optional<Held> take(pid_t pid);

  pid_t pid() const { return pid_; }
  /// What the system tells of it, read while it was still this process; nothing once it has been
  /// reaped, or where the system does not tell.
  std::optional<Status> status() const;
  /// Whether it is still there, reaped or not.
  bool exists() const;
  /// Whether any of it still runs.
  bool runs() const;
  /// Sends `signal` to it, and to nothing else; whether it was sent.
  bool signal(int signal) const;

 private:
  pid_t pid_ = 0;
  Descriptor handle_;
  std::optional<std::uint64_t> started_;
};

}  // namespace reva::process

#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/types.h>

#include "base/descriptor.hpp"
#include "base/files.hpp"
#include "system/processes/ending.hpp"

namespace reva::process {

/// A program and how to start it. No shell ever reads any of this.
struct Command {
  /// A path, or a name to find on the child's own `PATH`.
  std::string program;
  std::vector<std::string> args;
  std::optional<fs::path> folder;
  /// Changes to the desk's environment; no value removes the variable.
  std::map<std::string, std::optional<std::string>> environment;
  bool inherit_environment = true;
  /// Which of `args` is the text the program is asked to read (a prompt), never an option's value.
  std::optional<std::size_t> text_argument;
};

/// A child could not be run to its end. Exiting with a bad status is no such failure.
class Error : public std::runtime_error {
 public:
  enum class Kind { NotFound, ArgumentsTooLong, TimedOut, TooMuchOutput, Io };
  Error(Kind kind, const std::string& message) : runtime_error(message), kind_(kind) {}

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// Both ends of a pipe, neither of which a child inherits unasked.
struct Pipe {
  Pipe();
  Descriptor read;
  Descriptor write;
};

/// The descriptors that become a child's standard streams; -1 is the null device.
struct Streams {
  int input = -1;
  int output = -1;
  int errors = -1;
};

/// A running child in a process group of its own. Dropping it ends the whole group, whatever left
/// the group carrying the child's mark, and whatever its minder adopted, by the rule of
/// `ending.hpp`. It carries the desk's mark, and dies with the desk.
class Child {
 public:
  Child(const Command& command, Streams streams);
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  void signal_group(int signal) const;
  /// The exit code once it has ended (-1 after a signal), or nothing when `patience` ran out.
  std::optional<int> wait_for(std::chrono::milliseconds patience) const;
  /// Lets the child outlive this object.
  pid_t release();
  /// Ends the child now, as dropping it would, giving `meanwhile` each pause to spend, in
  /// milliseconds, as a reader of its output would. Its end stays known.
  void end(const std::function<void(int)>& meanwhile);

 private:
  friend pid_t start_detached(const Command& command, const std::optional<fs::path>& log);
  /// One that may outlive the desk has neither its mark nor a parent-death signal.
  Child(const Command& command, Streams streams, bool outlives_desk);
  /// Whether the program has ended, and its minder said then that nothing it started still ran.
  bool nothing_left() const;
  /// Has the minder end what is left of the child, and waits until it has.
  void end_through_minder(const std::function<void(int)>& meanwhile);
  /// Ends the group where there is no minder; the unreaped program keeps the group's id.
  void end_here(const std::function<void(int)>& meanwhile) const;
  /// Ends what a minder that was killed left, while its unreaped process keeps the group's id.
  void end_after_minder(const std::function<void(int)>& meanwhile) const;
  /// What carries this child's mark and has left its group, as a helper started by `setsid` has.
  std::vector<pid_t> left_group() const;
  /// The status, once it is known, without waiting.
  std::optional<int> ended_status() const;

  pid_t pid_ = 0;
  /// The process that is reaped when the child is dropped: `pid_`, or its minder.
  pid_t waited_ = 0;
  /// Where a minder tells how the program ended; none when `waited_` is the program.
  Descriptor told_;
  /// Closed to tell the minder that the desk is done with the child.
  Descriptor hold_;
  mutable std::optional<int> status_;
  mutable bool alone_ = false;
  /// The environment entry that what this child started carries; none for one that outlives the
  /// desk.
  std::string child_mark_;
};

/// Starts a service that may outlive the desk, with its output appended to `log` if one is given.
pid_t start_detached(const Command& command, const std::optional<fs::path>& log = std::nullopt);
/// Whether any process has this id. One of our own services that has ended is reaped first.
bool is_running(pid_t pid);

}  // namespace reva::process

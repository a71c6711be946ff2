#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "system/processes/child.hpp"
#include "system/processes/programs.hpp"

namespace reva::process {

/// What a finished child left behind. The streams are bytes, not yet known to be text.
struct Captured {
  std::string output;
  std::string errors;
  /// The exit code, or -1 after a signal.
  int status = 0;

  bool ok() const { return status == 0; }
};

struct RunOptions {
  std::optional<std::string> input;
  std::chrono::milliseconds limit = std::chrono::seconds{30};
  std::size_t max_stream_bytes = 16 << 20;
  /// Gets each complete line of standard output as it arrives, decoded leniently.
  std::function<void(std::string_view)> on_line;
  /// Called once the child runs, before its streams are read: work that can go on while the
  /// child starts. What it throws ends the run, and the child with it.
  std::function<void()> on_start;
  std::stop_token stop;
  /// Once the child itself has ended, how long what is left of its output is still read, for a
  /// helper that it left running with the output open; then its group is ended. None reads on to
  /// the end of the output.
  std::optional<std::chrono::milliseconds> linger;
};

/// Runs a child to its end. However this returns or throws (`Error`, `Stopped`), nothing is left
/// of the child's process group.
Captured run(const Command& command, const RunOptions& options = {});

}  // namespace reva::process

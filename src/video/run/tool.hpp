#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "agents/job/spec.hpp"
#include "agents/job/stop_signal.hpp"
#include "agents/job/watch.hpp"
#include "video/run/lines.hpp"

/// Runs the outside tools of video lessons in process groups of their own, with an overall and a
/// silence limit and a stop the desk can give at any time. However a run ends, the tool and what it
/// left behind are ended as every child of the desk's is.
namespace reva::video::run {

using agents::StopKind;
using agents::job::Seconds;

struct ToolSpec {
  static ToolSpec make(std::string label, fs::path program, fs::path folder);
  ToolSpec&& args(std::vector<std::string> more) &&;

  std::string label;
  fs::path program;
  std::vector<std::string> arguments;
  fs::path folder;
  /// Added after the stage environment.
  agents::job::Environment env;
  Seconds overall{600};
  Seconds silence{300};
  /// Raw bytes of standard output that the result keeps.
  std::size_t keep_stdout = 0;
  bool show_stdout = true;
  /// Only a line that differs from the one before counts as output for the silence limit.
  bool changed_only = false;
  /// A line that starts with one of these says that the tool failed, whatever it does after, so
  /// the run is stopped.
  std::vector<std::string> failure_marks;
};

struct ToolRun {
  std::string stdout_text;
  /// The last 80 lines of both streams, cleaned, a repeated line kept once.
  std::vector<std::string> lines;
  std::optional<std::int32_t> code;
  std::chrono::milliseconds elapsed{0};
  bool truncated = false;
  std::optional<StopKind> stopped;

  bool succeeded() const { return !stopped && code == 0; }
  /// The sentence for a run that did not succeed, with its last lines.
  std::string failure(std::string_view label) const;
  /// The same sentence with only the last line that says something: progress bars say nothing
  /// once the run has failed.
  std::string brief_failure(std::string_view label) const;
  std::optional<std::string> last_line(std::string_view needle) const;
};

/// Gives the run, or the sentence saying why it could not start.
std::variant<ToolRun, std::string> run(const ToolSpec& spec, const agents::job::StopReceiver& stop,
                                       const agents::job::Sink& sink);

/// The stage environment of the program, then the pairs; a later name wins.
agents::job::Environment tool_env(const fs::path& program, const agents::job::Environment& pairs);

}  // namespace reva::video::run

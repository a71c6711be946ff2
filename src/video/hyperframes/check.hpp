#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "video/frames/timing.hpp"
#include "video/hyperframes/runs.hpp"

/// HyperFrames' check of a composition, read into a report of findings, and the findings that
/// stop a video put into words.
namespace reva::video::hyperframes {

struct Finding {
  std::string area;
  std::string code;
  std::string severity;
  std::string message;
  std::optional<std::string> selector;
  std::optional<double> time;

  bool operator==(const Finding&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "selector time"};
};
BOOST_DESCRIBE_STRUCT(Finding, (), (area, code, severity, message, selector, time))

struct CheckReport {
  bool ok = false;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::vector<Finding> findings;
  std::uint64_t elapsed_ms = 0;

  bool operator==(const CheckReport&) const = default;
};
BOOST_DESCRIBE_STRUCT(CheckReport, (), (ok, errors, warnings, findings, elapsed_ms))

/// The board frame's place, as far as the words of a finding need it.
struct Placed {
  std::string id;
  double start = 0;
  double duration = 0;
};

/// Runs "check" with the extra arguments; throws `Failed`.
CheckReport check_with(const tools::Toolchain& toolchain, const fs::path& project,
                       const std::vector<std::string>& options,
                       const agents::job::StopReceiver& stop, const agents::job::Sink& sink);
/// The JSON value that ends a program's output.
std::optional<Json> json_in(std::string_view output);
/// Nothing when the value is no report.
std::optional<CheckReport> read_check(const Json& value);
bool blocking(const Finding& finding);
std::vector<std::string> blocking_texts(const CheckReport& report);
std::vector<std::string> blocking_messages_in(const CheckReport& report,
                                              const std::vector<frames::FrameTime>& times,
                                              std::size_t index);
std::vector<std::string> blocking_by_frame(const CheckReport& report,
                                           const std::vector<Placed>& frames);

}  // namespace reva::video::hyperframes

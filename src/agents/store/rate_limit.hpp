#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace reva::agents::store {

/// What Claude Code or Codex last said about the limits of the learner's plan.
struct RateLimitSummary {
  /// Nothing when the value holds no report.
  static std::optional<RateLimitSummary> read(const Json& value);

  /// Whether the plan admits work: "allowed", "rejected", or another word of Claude Code's.
  std::optional<std::string> status;
  /// The limit that the report is about, such as "five_hour".
  std::optional<std::string> window;
  std::optional<std::int64_t> resets_at;
  /// The share of that limit that is used.
  std::optional<double> utilization;
  /// Whether work beyond the plan can be paid for.
  std::optional<std::string> overage_status;
  bool using_overage = false;
};
BOOST_DESCRIBE_STRUCT(RateLimitSummary, (),
                      (status, window, resets_at, utilization, overage_status, using_overage))

/// The report in a rate-limit event, which may be the event itself.
const Json& rate_limit_report(const Json& event);

}  // namespace reva::agents::store

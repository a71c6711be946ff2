#pragma once

#include <string>
#include <string_view>

#include "base/json/record.hpp"

namespace reva::domain::custom {

/// The status of a finding that is still to be settled, and of one read without a status.
constexpr std::string_view open() { return "open"; }

/// One problem the tutor found when it read a draft back as its editor.
struct ReviewFinding {
  /// "high", "medium" or "low", as the tutor weighs it.
  std::string severity;
  /// The slug of the topic, or empty for the course as a whole.
  std::string topic;
  std::string message;
  /// The change the tutor proposes.
  std::string fix;
  /// "open", "fixed" or "dismissed". Only "open" itself counts as open.
  std::string status{open()};
  /// How it was settled.
  std::string note;
  /// Kept from an earlier review that the latest one did not repeat.
  bool carried = false;

  bool operator==(const ReviewFinding&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(ReviewFinding, (), (severity, topic, message, fix, status, note, carried))

/// What checking one cited address found.
struct SourceCheck {
  /// The slug of the topic that cites it.
  std::string topic;
  /// As the draft cites it.
  std::string url;
  /// "reachable", "unreachable" (on a course host, no success) or "off-host".
  std::string state;
  /// The learner keeps the address although it was not reachable.
  bool accepted = false;

  bool operator==(const SourceCheck&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "accepted"};
};
BOOST_DESCRIBE_STRUCT(SourceCheck, (), (topic, url, state, accepted))

inline constexpr std::string_view reachable = "reachable";
inline constexpr std::string_view unreachable = "unreachable";
inline constexpr std::string_view off_host = "off-host";

}  // namespace reva::domain::custom

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.hpp"

namespace reva::lesson_shape {

/// The italic line that opens a section: "*~2 min · What to look for.*"
struct Hint {
  std::uint32_t minutes = 0;
  std::string text;

  bool operator==(const Hint&) const = default;
};

std::optional<Hint> parse_hint_line(std::string_view line);
/// The hint on the first line that is not blank.
std::optional<Hint> section_hint(std::string_view section);
/// The names of the sections without a hint. Names and sections pair by position.
std::vector<std::string_view> missing_hints(std::span<const std::string_view> names,
                                            std::span<const std::string> sections);
/// The rewritten section, with its earlier hint put back if the rewrite lost it.
std::string keep_hint(std::string_view before, std::string_view after);

/// How many Mermaid fences are opened.
std::size_t diagram_count(std::string_view markdown);

inline constexpr std::int64_t min_lesson_minutes = 30;
inline constexpr std::int64_t max_lesson_minutes = 60;

/// How the minutes of one lesson divide.
struct SessionPlan {
  /// A shorter or a longer session is planned as the nearest lesson length.
  static SessionPlan for_minutes(std::int64_t minutes);

  std::int64_t learn_minutes = 0;
  std::int64_t practice_minutes = 0;
  std::int64_t check_minutes = 0;
};
BOOST_DESCRIBE_STRUCT(SessionPlan, (), (learn_minutes, practice_minutes, check_minutes))

}  // namespace reva::lesson_shape

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace reva::generator {

/// How long a lesson may be. Word figures are set for half an hour and scaled from there.
struct LessonBudget {
  static LessonBudget for_minutes(std::int64_t planned_minutes);

  /// The minutes that prompts and messages name: 30 to 60.
  std::int64_t session_minutes() const;
  std::int64_t reading_minutes() const;

  std::size_t scaled(std::size_t words) const { return words * scale_percent / 100; }
  std::size_t word_floor() const { return scaled(1200); }
  std::size_t word_target_low() const { return scaled(1500); }
  std::size_t word_target_high() const { return scaled(2100); }
  std::size_t word_ceiling() const { return scaled(2600); }

  /// The paragraph that tells the writer all of this.
  std::string prompt_line() const;

  std::int64_t minutes = 30;
  std::uint64_t scale_percent = 100;
};

}  // namespace reva::generator

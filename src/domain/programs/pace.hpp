#pragma once

#include <cstdint>

#include "domain/programs/program_row.hpp"

namespace reva::classroom {

inline constexpr std::int64_t default_session_minutes = 30;

inline constexpr std::int64_t minutes_in_a_day = 24 * 60;
inline constexpr std::int64_t minutes_in_a_week = 7 * minutes_in_a_day;

/// A weekly pace holds at least the shortest lesson.
constexpr bool valid_weekly_minutes(std::int64_t minutes) {
  return minutes >= min_session_minutes && minutes <= minutes_in_a_week;
}

}  // namespace reva::classroom

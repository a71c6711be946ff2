#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

namespace reva::progress {

struct PulseDay {
  std::string date;
  std::int64_t completed = 0;
  /// Each lesson counts with its class's present length, whatever time it took.
  std::int64_t minutes = 0;
  /// Short codes.
  std::vector<std::string> classes;
};
BOOST_DESCRIBE_STRUCT(PulseDay, (), (date, completed, minutes, classes))

struct StudyPulse {
  std::string today;
  std::int64_t streak = 0;
  std::int64_t longest_streak = 0;
  std::int64_t study_days = 0;
  std::int64_t completed_sessions = 0;
  /// Half a year, from a Monday through today.
  std::vector<PulseDay> days;
  /// The week began on Monday.
  std::int64_t week_minutes = 0;
  std::int64_t week_target_minutes = 0;
  std::int64_t week_sessions = 0;
  /// From 0 to 1. Nothing until a lesson has a score.
  std::optional<double> pass_rate;
};
BOOST_DESCRIBE_STRUCT(StudyPulse, (),
                      (today, streak, longest_streak, study_days, completed_sessions, days,
                       week_minutes, week_target_minutes, week_sessions, pass_rate))

StudyPulse pulse(Connection& db, std::string_view today);

}  // namespace reva::progress

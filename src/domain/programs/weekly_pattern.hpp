#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"

namespace reva::classroom {

/// A time of day.
struct ClockTime {
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;

  bool valid() const { return hour < 24 && minute < 60; }
  /// What a wall clock shows at this time on `date`.
  LocalTime on(Date date) const;

  auto operator<=>(const ClockTime&) const = default;
};

/// An ISO weekday: 1 is Monday and 7 is Sunday.
using Weekday = std::uint8_t;
using Weekdays = std::vector<Weekday>;
/// Minutes of study, for the weekdays that have a length of their own.
using Durations = std::map<Weekday, std::int64_t>;
using Starts = std::map<Weekday, ClockTime>;
using StartTexts = std::map<Weekday, std::string>;

Weekday weekday_of(Date date);
/// Ascending and without repeats; nothing when there is none, or one is no weekday.
std::optional<Weekdays> valid_weekdays(Weekdays days);

/// Reads "07:05", and as leniently as " 7:5 ".
std::optional<ClockTime> parse_clock(std::string_view text);
/// "07:05"
std::string clock_text(ClockTime time);
StartTexts clock_text(const Starts& starts);

/// The stored columns of a study time. What does not read is empty, so that one damaged row never
/// takes the whole schedule down.
Weekdays parse_weekdays(std::string_view stored);
Durations parse_durations(const std::optional<std::string>& stored);
Starts parse_starts(const std::optional<std::string>& stored);

/// When in the week a class meets, and for how long.
struct WeeklyPattern {
  Weekdays weekdays;
  /// The start and the length of a day that has none of its own.
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::int64_t session_minutes = 0;
  Starts starts;
  Durations durations;

  bool meets_on(Weekday day) const;
  ClockTime start_on(Weekday day) const;
  std::int64_t minutes_on(Weekday day) const;
};

/// The next start after `now` as "%Y-%m-%dT%H:%M:%S"; `now` itself when there is no weekday.
std::string next_fire_at(const WeeklyPattern& pattern, LocalTime now, bool today_used);

}  // namespace reva::classroom

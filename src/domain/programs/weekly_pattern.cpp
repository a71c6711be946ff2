/*
 * Turns the stored weekday, start and length columns into the parts of a weekly pattern and works
 * out the next start from it. Parsing yields empty containers for what it cannot read, and the
 * per-day lookups then fall back to the pattern's defaults. next_fire_at builds on those lookups
 * by walking the days ahead.
 */
#include "domain/programs/weekly_pattern.hpp"

#include <algorithm>

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"

namespace reva::classroom {
namespace {

template <class T>
T read_or_empty(std::optional<std::string_view> stored) {
  return stored ? json::try_read<T>(*stored).value_or(T{}) : T{};
}

// Day 7 is the same weekday a week on, needed when today's start has passed: for Mondays at 07:00,
// a call on Monday at 08:00 rejects day 0 and gets next Monday from day 7. A used day starts the
// walk at tomorrow, and a start equal to now does not count.
LocalTime next_start(const WeeklyPattern& pattern, LocalTime now, bool today_used) {
  for (int ahead = today_used ? 1 : 0; ahead <= 7; ++ahead) {
    const Date date = time::date_of(now) + std::chrono::days{ahead};
    const Weekday day = weekday_of(date);
    const LocalTime start = pattern.start_on(day).on(date);
    if (pattern.meets_on(day) && start > now) return start;
  }
  return now;
}

}  // namespace

LocalTime ClockTime::on(Date date) const {
  return time::at(date, std::chrono::hours{hour} + std::chrono::minutes{minute});
}

Weekday weekday_of(Date date) {
  return static_cast<Weekday>(std::chrono::weekday{date}.iso_encoding());
}

// Sorting comes first because unique drops only neighbouring repeats and the range check looks
// only at both ends. {5, 1, 5} becomes {1, 5}, while {0, 3} gives nothing.
std::optional<Weekdays> valid_weekdays(Weekdays days) {
  std::ranges::sort(days);
  days.erase(std::ranges::unique(days).begin(), days.end());
  if (days.empty() || days.front() < 1 || days.back() > 7) return std::nullopt;
  return days;
}

std::optional<ClockTime> parse_clock(std::string_view text) {
  const auto halves = text::split_once(text::trim(text), ":");
  if (!halves) return std::nullopt;
  const auto hour = text::parse<std::uint32_t>(halves->first);
  const auto minute = text::parse<std::uint32_t>(halves->second);
  if (!hour || !minute) return std::nullopt;
  const ClockTime time{*hour, *minute};
  return time.valid() ? std::optional{time} : std::nullopt;
}

std::string clock_text(ClockTime time) {
  return fmt::format("{:02}:{:02}", time.hour, time.minute);
}

StartTexts clock_text(const Starts& starts) {
  StartTexts texts;
  for (const auto& [day, start] : starts) texts[day] = clock_text(start);
  return texts;
}

Weekdays parse_weekdays(std::string_view stored) { return read_or_empty<Weekdays>(stored); }

Durations parse_durations(const std::optional<std::string>& stored) {
  return read_or_empty<Durations>(stored);
}

Starts parse_starts(const std::optional<std::string>& stored) {
  Starts starts;
  for (const auto& [day, text] : read_or_empty<StartTexts>(stored)) {
    // A start that does not parse is dropped alone, so that day uses the default while the others
    // keep theirs.
    if (const auto start = parse_clock(text)) starts[day] = *start;
  }
  return starts;
}

bool WeeklyPattern::meets_on(Weekday day) const { return lists::contains(weekdays, day); }

ClockTime WeeklyPattern::start_on(Weekday day) const {
  const auto own = starts.find(day);
  return own == starts.end() ? ClockTime{hour, minute} : own->second;
}

std::int64_t WeeklyPattern::minutes_on(Weekday day) const {
  const auto own = durations.find(day);
  return own == durations.end() ? session_minutes : own->second;
}

std::string next_fire_at(const WeeklyPattern& pattern, LocalTime now, bool today_used) {
  return time::format(next_start(pattern, now, today_used), "%Y-%m-%dT%H:%M:%S");
}

}  // namespace reva::classroom

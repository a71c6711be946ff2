#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reva {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;
/// A calendar day with no zone. Add `std::chrono::days`, or ask `std::chrono::weekday{date}`.
using Date = std::chrono::sys_days;
/// What a wall clock shows.
using LocalTime = std::chrono::local_seconds;

namespace time {

/// Rules take the time as a parameter; only commands, ticks and logs call this.
Instant now();

/// "2026-03-01T09:30:00.250+00:00", with the fewest of 0, 3, 6 or 9 fraction digits that fit.
std::string rfc3339(Instant instant);
/// "2026-03-01T09:30:00.250Z"
std::string rfc3339_millis(Instant instant);
/// "2026-03-01T09:30:00Z"
std::string rfc3339_seconds(Instant instant);
/// "20260301093000", which sorts as the time does and fits in a name.
std::string utc_stamp(Instant instant);
std::optional<Instant> parse_rfc3339(std::string_view text);

std::int64_t epoch_seconds(Instant instant);
std::int64_t epoch_millis(Instant instant);

/// "2026-03-01"
std::string format_date(Date date);
/// Reads "%Y-%m-%d". Leading zeros may be left out; a day that does not exist is nothing.
std::optional<Date> parse_date(std::string_view text);
/// Formats with the `strftime` notation, always in English.
std::string format(LocalTime time, const std::string& form);

Date date_of(LocalTime time);
LocalTime at(Date date, std::chrono::seconds since_midnight);

/// A time zone: one of the system's zone database by name, or the machine's own.
class Zone {
 public:
  /// An unknown name is UTC.
  explicit Zone(std::string name) : name_(std::move(name)) {}
  /// The zone the machine is in at this moment, as the C library reads it from `TZ` (a name, a
  /// path or a POSIX rule) or from the system's setting: it can change while the desk runs.
  static Zone system() { return Zone{}; }

  LocalTime to_local(Instant instant) const;
  /// A repeated time is its first occurrence; a skipped one is the moment the clocks jump.
  Instant to_instant(LocalTime time) const;
  /// How far the wall clock is ahead of UTC at the instant.
  std::chrono::seconds offset(Instant instant) const;

 private:
  Zone() = default;

  /// None for the machine's zone.
  std::optional<std::string> name_;
};

LocalTime local_now();
Date local_today();
/// Today as "%Y-%m-%d", unless `VELLACORD_DATE` holds another date.
std::string study_day();

}  // namespace time
}  // namespace reva

/*
 * Converts between instants, wall clock times, calendar days and their written forms, with cctz
 * for formatting, parsing and named zones and the C library for the machine's own zone. Instants
 * count nanoseconds in UTC, but zone work is done in whole seconds, so values are floored on the
 * way in and pass through `clamped` on the way back. `Zone::to_local` adds what `Zone::offset`
 * gives, and `Zone::to_instant` searches with it when the zone has no name.
 */
#include "base/time.hpp"

#include <algorithm>
#include <ctime>

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
#include <fmt/core.h>

#include "base/env.hpp"
#include "base/text.hpp"

namespace reva::time {
namespace {

using namespace std::chrono;

constexpr cctz::civil_second civil_epoch{1970, 1, 1, 0, 0, 0};

/// An `Instant` spans about 292 years either side of 1970; what lies beyond is held at the edge.
Instant clamped(sys_seconds moment) {
  // Past this edge the conversion from seconds to 64-bit nanoseconds in the return would overflow.
  // The same distance is used on both sides of 1970.
  constexpr sys_seconds edge = floor<seconds>(Instant::max()) - days{1};
  return std::clamp(moment, sys_seconds{-edge.time_since_epoch()}, edge);
}

std::string format_utc(Instant instant, const std::string& form) {
  return cctz::format(form, instant, cctz::utc_time_zone());
}

cctz::time_zone load(const std::string& name) {
  cctz::time_zone zone;
  // On failure cctz sets the zone to UTC, so the result needs no check here.
  cctz::load_time_zone(name, &zone);
  return zone;
}

std::optional<unsigned> date_field(std::string_view digits, std::size_t widest) {
  // The digit test keeps out a sign, which `text::parse` would accept. An empty field passes it,
  // but then fails in the parse.
  if (digits.size() > widest || !std::ranges::all_of(digits, ascii::is_digit)) return std::nullopt;
  return text::parse<unsigned>(digits);
}

}  // namespace

Instant now() { return system_clock::now(); }

std::string rfc3339(Instant instant) {
  // Flooring keeps the fraction from 0 to 999'999'999 before 1970 too. 250'000'000 divides by
  // 1'000'000 and gets 3 digits; 1'500 divides by neither and gets 9.
  const auto nanos = (instant - floor<seconds>(instant)).count();
  const int digits = nanos == 0 ? 0 : nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
  return format_utc(instant, fmt::format("%Y-%m-%dT%H:%M:%E{}S+00:00", digits));
}

std::string rfc3339_millis(Instant instant) { return format_utc(instant, "%Y-%m-%dT%H:%M:%E3SZ"); }
std::string rfc3339_seconds(Instant instant) { return format_utc(instant, "%Y-%m-%dT%H:%M:%SZ"); }

std::string utc_stamp(Instant instant) { return format_utc(instant, "%Y%m%d%H%M%S"); }

std::optional<Instant> parse_rfc3339(std::string_view text) {
  constexpr std::size_t separator = 10;
  // The length test makes `written[separator]` a valid index. The trim test is needed because cctz
  // itself skips white space around the text.
  if (text.size() <= separator || text::trim(text) != text) return std::nullopt;
  std::string written = text::ascii_upper(text);
  if (written[separator] == ' ') written[separator] = 'T';

  const std::string form = "%E4Y-%m-%dT%H:%M:%E*S%Ez";
  sys_seconds whole;
  if (!cctz::parse(form, written, cctz::utc_time_zone(), &whole)) return std::nullopt;
  // Read in whole seconds first, which reach far beyond an `Instant`. Only if clamping changed
  // nothing is the text read again for its fraction; otherwise the edge stands.
  Instant instant = clamped(whole);
  if (floor<seconds>(instant) == whole) cctz::parse(form, written, cctz::utc_time_zone(), &instant);
  return instant;
}

std::int64_t epoch_seconds(Instant instant) {
  // Floor, not truncation: half a second before 1970 gives -1, not 0.
  return floor<seconds>(instant).time_since_epoch().count();
}

std::int64_t epoch_millis(Instant instant) {
  return floor<milliseconds>(instant).time_since_epoch().count();
}

std::string format_date(Date date) {
  const year_month_day parts{date};
  return fmt::format("{:04}-{:02}-{:02}", int{parts.year()}, unsigned{parts.month()},
                     unsigned{parts.day()});
}

std::optional<Date> parse_date(std::string_view text) {
  // Read often, over every day of a history, so without a list of its fields.
  const auto first = text.find('-');
  // A missing first hyphen is passed on as `npos`, so the one test below covers both hyphens.
  const auto second = text.find('-', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  // For "2026-3-1" the hyphens are at 4 and 6, which gives the fields "2026", "3" and "1".
  const auto y = date_field(text.substr(0, first), 4);
  const auto m = date_field(text.substr(first + 1, second - first - 1), 2);
  const auto d = date_field(text.substr(second + 1), 2);
  if (!y || !m || !d) return std::nullopt;
  const year_month_day date{year{static_cast<int>(*y)}, month{*m}, day{*d}};
  if (!date.ok()) return std::nullopt;
  return Date{date};
}

std::string format(LocalTime time, const std::string& form) {
  // The C library would name days and months in the locale that the window toolkit has set.
  static constexpr std::string_view day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
  static constexpr std::string_view month_names[] = {
      "January", "February", "March",     "April",   "May",      "June",
      "July",    "August",   "September", "October", "November", "December"};
  const Date date = date_of(time);
  const auto day_name = day_names[weekday{date}.c_encoding()];
  const auto month_name = month_names[unsigned{year_month_day{date}.month()} - 1];

  std::string english = text::replace_all(form, "%A", day_name);
  english = text::replace_all(english, "%a", day_name.substr(0, 3));
  english = text::replace_all(english, "%B", month_name);
  english = text::replace_all(english, "%b", month_name.substr(0, 3));
  // The wall time is handed over as if it were UTC, so that formatting shifts nothing.
  return cctz::format(english, sys_seconds{time.time_since_epoch()}, cctz::utc_time_zone());
}

// Floor puts a time before 1970 on its own day, not on the next one.
Date date_of(LocalTime time) { return Date{floor<days>(time).time_since_epoch()}; }

LocalTime at(Date date, seconds since_midnight) {
  return LocalTime{date.time_since_epoch() + since_midnight};
}

LocalTime Zone::to_local(Instant instant) const {
  const sys_seconds whole = floor<seconds>(instant);
  return LocalTime{whole.time_since_epoch() + offset(whole)};
}

Instant Zone::to_instant(LocalTime time) const {
  if (name_) {
    // For a skipped time cctz's `convert` gives the transition, and for a repeated one the earlier
    // instant, as the search below does for the machine's zone.
    return clamped(cctz::convert(civil_epoch + time.time_since_epoch().count(), load(*name_)));
  }
  const sys_seconds wall{time.time_since_epoch()};
  // A day either way is enough to stand on both sides of a clock change near this time.
  const seconds before = offset(wall - days{1});
  const seconds after = offset(wall + days{1});
  // The wall time happens at each offset that holds at the instant it gives.
  std::optional<sys_seconds> first;
  // If clocks go from +2h to +1h at 01:00 UTC, 02:30 gives 00:30 and 01:30 UTC. Both offsets hold
  // there, and the earlier moment wins.
  for (const seconds ahead : {before, after}) {
    const sys_seconds moment = wall - ahead;
    if (offset(moment) == ahead && (!first || moment < *first)) first = moment;
  }
  if (first) return clamped(*first);
  // Skipped: the clocks jumped from one offset to the other between these two moments.
  sys_seconds early = wall - after;
  // If clocks go from +1h to +2h at 01:00 UTC, 02:30 gives 00:30 and 01:30 UTC. Halving keeps
  // `late` on the new offset and `early` off it until they are a second apart, so `late` ends at
  // 01:00, the first second after the jump.
  sys_seconds late = wall - before;
  while (late - early > seconds{1}) {
    const sys_seconds middle = early + (late - early) / 2;
    (offset(middle) == after ? late : early) = middle;
  }
  return clamped(late);
}

seconds Zone::offset(Instant instant) const {
  const sys_seconds whole = floor<seconds>(instant);
  if (name_) return load(*name_).lookup(whole).offset * 1s;
  // Read again each time, as a change of `TZ` or of the system's zone is not seen otherwise.
  ::tzset();
  const std::time_t moment = whole.time_since_epoch().count();
  std::tm local{};
  // A moment whose year does not fit in `std::tm` counts as UTC.
  if (::localtime_r(&moment, &local) == nullptr) return 0s;
  return seconds{local.tm_gmtoff};
}

LocalTime local_now() { return Zone::system().to_local(now()); }
Date local_today() { return date_of(local_now()); }

std::string study_day() {
  // A value that `parse_date` refuses is passed over, and the local date is used.
  if (auto chosen = env::get("VELLACORD_DATE"); chosen && parse_date(*chosen)) return *chosen;
  return format_date(local_today());
}

}  // namespace reva::time

/*
 * Pins how instants are printed and parsed, how local times in a zone turn into instants, and
 * which day counts as today. The zone cases build a local time from a date plus minutes since
 * midnight, send it through to_instant and compare the result as UTC text. The later cases steer
 * the code through environment variables, so the variable has to be set before the zone or the day
 * is asked for.
 */
#include "base/time.hpp"

#include <gmock/gmock.h>

#include "support/sandbox.hpp"

namespace reva {
namespace {

using namespace std::chrono_literals;

TEST(Time, InstantsKeepTheirStoredForms) {
  const Instant whole = time::parse_rfc3339("2026-03-01T10:30:00+01:00").value();
  EXPECT_EQ(time::rfc3339(whole), "2026-03-01T09:30:00+00:00");
  // The fraction takes three, six or nine digits, whichever is the shortest that loses nothing,
  // and is left out for a whole second.
  EXPECT_EQ(time::rfc3339(whole + 250ms), "2026-03-01T09:30:00.250+00:00");
  EXPECT_EQ(time::rfc3339(whole + 10us), "2026-03-01T09:30:00.000010+00:00");
  EXPECT_EQ(time::rfc3339(whole + 1ns), "2026-03-01T09:30:00.000000001+00:00");
  // The shorter forms cut rather than round: 1999us prints as .001, and 999ms leaves the second
  // unchanged.
  EXPECT_EQ(time::rfc3339_millis(whole + 1999us), "2026-03-01T09:30:00.001Z");
  EXPECT_EQ(time::rfc3339_seconds(whole + 999ms), "2026-03-01T09:30:00Z");
  EXPECT_EQ(time::parse_rfc3339("2026-03-01t09:30:00.250z"), whole + 250ms);
  // A 64-bit count of nanoseconds from 1970 runs out in 2262, so this fails if a far year wraps
  // round to the past.
  EXPECT_GT(time::parse_rfc3339("9999-01-01T00:00:00Z"), whole);
  EXPECT_EQ(time::parse_rfc3339("2026-03-01T09:30:00"), std::nullopt);
}

TEST(Time, SkippedAndRepeatedLocalTimesResolve) {
  const time::Zone berlin{"Europe/Berlin"};
  const auto half_past_two = [&](std::string_view day) {
    return time::rfc3339_seconds(berlin.to_instant(time::at(*time::parse_date(day), 150min)));
  };
  // 02:30 does not exist on this day, as clocks go from 02:00 to 03:00; the result is the moment
  // of the jump, 01:00 UTC.
  EXPECT_EQ(half_past_two("2026-03-29"), "2026-03-29T01:00:00Z");
  // 02:30 comes twice, at 00:30 and 01:30 UTC, and the earlier one is taken.
  EXPECT_EQ(half_past_two("2026-10-25"), "2026-10-25T00:30:00Z");
  EXPECT_EQ(
      time::format(berlin.to_local(*time::parse_rfc3339("2026-06-30T22:05:00Z")), "%a %d %B %H:%M"),
      "Wed 01 July 00:05");
}

TEST(Time, TheMachinesZoneIsTheOneTZNamesInAnyFormTheCLibraryReads) {
  const Instant noon = *time::parse_rfc3339("2026-06-30T12:00:00Z");
  const struct {
    const char* tz;
    // POSIX offsets in TZ count westwards, so "-08:59" after the name means 8h59 ahead of UTC and
    // "3:30" means 3h30 behind.
    std::chrono::minutes ahead;
  } zones[] = {{"Asia/Tokyo", 9h},
               {":Europe/Berlin", 2h},
               {"<+0859>-08:59", 8h + 59min},
               {"<-0330>3:30", -3h - 30min}};
  for (const auto& zone : zones) {
    test::set_env("TZ", zone.tz);
    const auto machine = time::Zone::system();
    EXPECT_EQ(machine.offset(noon), zone.ahead) << zone.tz;
    EXPECT_EQ(machine.to_local(noon).time_since_epoch(), noon.time_since_epoch() + zone.ahead)
        << zone.tz;
    EXPECT_EQ(machine.to_instant(machine.to_local(noon)), noon) << zone.tz;
  }
  test::unset_env("TZ");
  EXPECT_EQ(time::Zone::system().offset(noon), time::Zone{"/etc/localtime"}.offset(noon));
}

TEST(Time, TheMachinesZoneResolvesSkippedAndRepeatedTimesAsANamedOne) {
  test::set_env("TZ", "Europe/Berlin");
  const auto half_past_two = [](std::string_view day) {
    const auto wall = time::at(*time::parse_date(day), 150min);
    return time::rfc3339_seconds(time::Zone::system().to_instant(wall));
  };
  EXPECT_EQ(half_past_two("2026-03-29"), "2026-03-29T01:00:00Z");
  EXPECT_EQ(half_past_two("2026-10-25"), "2026-10-25T00:30:00Z");
  EXPECT_EQ(half_past_two("2026-06-30"), "2026-06-30T00:30:00Z");
}

TEST(Time, OnlyARealDateMovesTheStudyDay) {
  test::set_env("VELLACORD_DATE", "2024-02-29");
  EXPECT_EQ(time::study_day(), "2024-02-29");
  // 2025 has no 29 February, so the setting is ignored and the local date is used.
  test::set_env("VELLACORD_DATE", "2025-02-29");
  EXPECT_EQ(time::study_day(), time::format_date(time::local_today()));
}

TEST(Time, ADateIsThreeFieldsOfDigitsThatNameARealDay) {
  EXPECT_EQ(time::parse_date("2024-02-29"), Date{std::chrono::year{2024} / 2 / 29});
  // A short year is taken literally: "24" is the year 24, not 2024.
  EXPECT_EQ(time::parse_date("24-2-9"), Date{std::chrono::year{24} / 2 / 9});
  for (const std::string_view text :
       {"", "2024", "2024-02", "2024-02-29-1", "2024--02-29", "2024-02-", "-02-29", "2024-02-30",
        "02024-02-29", "2024-002-29", "2024-02-2x", "2024-+2-29", "--"}) {
    EXPECT_EQ(time::parse_date(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace reva

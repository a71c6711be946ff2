/*
 * Checks how weekly study times become dated appointments and what happens to them afterwards. A
 * pass at a given moment books the day's appointments, marks those whose time has come as due and
 * lets those of earlier days lapse as missed; learners and sessions then move, skip, claim or
 * resolve them. Passes within a test share one database, so their order is part of the scenario.
 * Times are given in UTC, and a zone decides which local day and hour they stand for. Many tests
 * use 2 March 2026, a Monday, which is weekday 1.
 */
#include <gmock/gmock.h>

#include "base/lists.hpp"
#include "classroom/study_times.hpp"
#include "domain/schedule/changes.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "domain/schedule/dispositions.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::schedule {
namespace {

using test::add_study_time;
using test::daily_pass;
using test::error_of;
using test::utc;
using testing::ElementsAre;
using testing::IsEmpty;

class Appointments : public testing::Test {
 protected:
  /// The agenda after a pass, as lines of "03-02 09:00 due".
  std::vector<std::string> pass(std::string_view time, const char* zone = "UTC") {
    // Dropping the first five characters removes the year and its hyphen.
    return lists::map(daily_pass(db, time, zone), [](const Occurrence& a) {
      return fmt::format("{} {} {}", a.local_date.substr(5), a.local_time,
                         enums::name(a.disposition));
    });
  }

  void edit(std::int64_t rule, std::uint32_t hour, const classroom::Weekdays& weekdays = {1}) {
    // Passing the id of an existing rule edits that rule instead of adding one, which is how the
    // tests change a study time that already has appointments.
    classroom::upsert_slot(db, {rule, "javascript", hour, 0, weekdays, true});
  }

  Connection db = test::study_database();
  const time::Zone greenwich{"UTC"};
};

TEST_F(Appointments, AWallTimeBecomesTheRightInstantWhenTheClocksChange) {
  add_study_time(db, "javascript", "02:30");
  const struct {
    const char *zone, *now, *fires_at, *label;
  } days[] = {
      {"America/New_York", "2026-03-08T05:00", "2026-03-08T07:00:00.000Z", "-05:00"},
      {"Europe/Berlin", "2026-03-28T00:00", "2026-03-28T01:30:00.000Z", "+01:00"},
      {"Europe/Berlin", "2026-03-29T00:00", "2026-03-29T01:00:00.000Z", "+01:00"},  // 03:00
      {"Europe/Berlin", "2026-03-30T00:00", "2026-03-30T00:30:00.000Z", "+02:00"},
      {"Europe/Berlin", "2026-10-25T12:00", "2026-10-25T00:30:00.000Z", "+01:00"},  // the first
      {"Europe/Berlin", "2026-10-26T00:00", "2026-10-26T01:30:00.000Z", "+01:00"},
      {"America/St_Johns", "2026-12-01T12:00", "2026-12-01T06:00:00.000Z", "-03:30"}};
  // Where the clocks skip 02:30, the class fires at the end of the gap: in Berlin on 29 March that
  // is 01:00 UTC, or 03:00 on the wall. Where 02:30 comes twice, the first one counts.
  for (const auto& day : days) {
    // Earlier days can still be listed as missed, so the newest appointment is the last.
    const Occurrence made = daily_pass(db, day.now, day.zone).back();
    EXPECT_EQ(made.fires_at, day.fires_at) << day.now;
    // In these rows the label is the offset in force at the moment of the pass. On 25 October the
    // class fires at 00:30 UTC, under +02:00, but the pass at noon records +01:00.
    EXPECT_EQ(made.timezone, day.label) << day.now;
    // The stated time stays the one the learner chose, even on a day when the clock skips it.
    EXPECT_EQ(made.local_time, "02:30");
  }
}

TEST_F(Appointments, AStudyTimeIsBookedInTheZoneThatTZGives) {
  add_study_time(db, "javascript", "03:00");
  const struct {
    const char *tz, *now, *day, *fires_at, *label;
  } zones[] = {
      {"Asia/Tokyo", "2026-03-01T16:00", "2026-03-02", "2026-03-01T18:00:00.000Z", "+09:00"},
      {"<+0859>-08:59", "2026-03-02T16:00", "2026-03-03", "2026-03-02T18:01:00.000Z", "+08:59"}};
  for (const auto& zone : zones) {
    // Zone::system is asked again in each round, after the variable has changed. In the second
    // value the sign runs the other way, as POSIX has it: -08:59 means ahead of UTC, so 03:00 is
    // 18:01 UTC on the day before.
    test::set_env("TZ", zone.tz);
    const Occurrence made =
        materialize(db, time::Zone::system(), utc(zone.now), *time::parse_date(zone.day), false)
            .back();
    EXPECT_EQ(made.fires_at, zone.fires_at) << zone.tz;
    EXPECT_EQ(made.timezone, zone.label) << zone.tz;
  }
}

TEST_F(Appointments, TheRepeatedHourRingsOnce) {
  add_study_time(db, "javascript", "02:30");
  // One millisecond before the first 02:30, the appointment is not yet due.
  EXPECT_THAT(pass("2026-10-25T00:29:59.999", "Europe/Berlin"),
              ElementsAre("10-25 02:30 scheduled"));
  const auto due = daily_pass(db, "2026-10-25T00:30", "Europe/Berlin").at(0);
  EXPECT_EQ(due.disposition, Disposition::Due);
  skip(db, due.id, utc("2026-10-25T00:31"));
  // It is now 02:30 for the second time that night. The appointment is neither booked again nor
  // revived.
  EXPECT_THAT(pass("2026-10-25T01:30", "Europe/Berlin"), ElementsAre("10-25 02:30 skipped"));
}

TEST_F(Appointments, MidnightIsTheLocalOne) {
  add_study_time(db, "javascript", "00:00");
  add_study_time(db, "german", "23:30");
  // This is 23:59:59 in Tokyo, so both of the day's classes have come due.
  EXPECT_THAT(pass("2026-03-02T14:59:59", "Asia/Tokyo"),
              ElementsAre("03-02 00:00 due", "03-02 23:30 due"));
  const auto late_class = history(db, "german", 1).at(0);
  // A class claimed in the last second of the day must survive the change of date.
  claim(db, late_class.id, "german", "study:late", utc("2026-03-02T14:59:59"));

  // One second later the unclaimed class is missed, and the new day's midnight class is due at
  // once. The started one is neither missed nor listed with the new day.
  EXPECT_THAT(pass("2026-03-02T15:00", "Asia/Tokyo"),
              ElementsAre("03-02 00:00 missed", "03-03 00:00 due", "03-03 23:30 scheduled"));
  EXPECT_EQ(get(db, late_class.id).disposition, Disposition::Started);
}

TEST_F(Appointments, DaysOnWhichTheDeskWasOffOweNothing) {
  add_study_time(db, "javascript", "09:00");
  pass("2026-03-02T08:00");
  // Nothing is booked for the days between 2 and 16 March, so there is nothing to miss on them.
  EXPECT_THAT(pass("2026-03-16T18:00"), ElementsAre("03-02 09:00 missed", "03-16 09:00 due"));
  // A missed day is reported once: 2 March was shown by the pass before and does not return.
  EXPECT_THAT(pass("2026-03-17T08:00"), ElementsAre("03-16 09:00 missed", "03-17 09:00 scheduled"));

  // A second pass on the same day must change nothing, and comparing the whole history as text
  // would reveal any altered field.
  const auto before = json::write(history(db, "javascript", 30));
  pass("2026-03-17T08:30");
  EXPECT_EQ(json::write(history(db, "javascript", 30)), before);
  EXPECT_EQ(test::count(db, "schedule_occurrences"), 3);
}

TEST_F(Appointments, ATimeAddedAfterItsHourTodayIsNoSkipAndCountsAsNone) {
  add_study_time(db, "javascript", "09:00");
  pass("2026-03-02T08:00");
  const Instant added_at = utc("2026-03-02T13:10");
  // The change is opened before the study times are edited and settled after them, with 13:10 as
  // the moment that separates past from future hours.
  ScheduleChange change{db, "2026-03-02", added_at, false};
  add_study_time(db, "german", "07:30");
  add_study_time(db, "german", "18:00");
  change.settle();

  EXPECT_THAT(pass("2026-03-02T13:11"), ElementsAre("03-02 09:00 due", "03-02 18:00 scheduled"));
  // The one entry is the class at 18:00; the 07:30 that had already gone by leaves no trace.
  EXPECT_THAT(history(db, "german", 30), testing::SizeIs(1));
  // The learner's own skip of a time that was theirs is listed as one.
  skip(db, daily_pass(db, "2026-03-02T13:11").at(0).id, utc("2026-03-02T13:12"));
  EXPECT_THAT(pass("2026-03-02T13:12"),
              ElementsAre("03-02 09:00 skipped", "03-02 18:00 scheduled"));
  // From the next day on, the new time is owed as any other.
  EXPECT_THAT(pass("2026-03-03T07:00"),
              ElementsAre("03-02 18:00 missed", "03-03 07:30 scheduled", "03-03 09:00 scheduled",
                          "03-03 18:00 scheduled"));
}

TEST_F(Appointments, ATimeMovedBehindTheClockIsNoSkipAndCountsAsNone) {
  // A rule for Mondays alone, so that Tuesday's pass could show nothing but a leftover from
  // Monday.
  const auto rule = add_study_time(db, "javascript", "20:00", 30, {1});
  pass("2026-03-02T08:00");
  ScheduleChange change{db, "2026-03-02", utc("2026-03-02T16:58"), false};
  // At 16:58 the class moves from 20:00, still ahead, to 13:00, already past. Neither the old hour
  // nor the new one may remain as an appointment.
  edit(rule, 13);
  change.settle();

  EXPECT_THAT(pass("2026-03-02T16:59"), IsEmpty());
  EXPECT_THAT(history(db, "javascript", 30), IsEmpty());
  EXPECT_THAT(pass("2026-03-03T07:00"), IsEmpty()) << "nor is it missed the next day";
}

TEST_F(Appointments, TheStudyDayMayDifferFromTheClock) {
  add_study_time(db, "javascript", "09:00");
  // The day to book is passed separately from the current moment. Three days ahead, the
  // appointment gets that day's date and is not yet due.
  const auto made = materialize(db, greenwich, utc("2026-03-02T12:00"),
                                time::parse_date("2026-03-05").value(), false);
  EXPECT_EQ(made.at(0).fires_at, "2026-03-05T09:00:00.000Z");
  EXPECT_EQ(made.at(0).disposition, Disposition::Scheduled);
}

TEST_F(Appointments, APausedScheduleOnlyLetsEarlierDaysLapse) {
  add_study_time(db, "javascript", "09:00");
  pass("2026-03-02T08:00");
  db::set_config(db, "schedule_paused", "1");
  // While paused, 09:00 goes by without the appointment becoming due. The next day it lapses, and
  // no new one is booked.
  EXPECT_THAT(pass("2026-03-02T10:00"), ElementsAre("03-02 09:00 scheduled"));
  EXPECT_THAT(pass("2026-03-03T10:00"), ElementsAre("03-02 09:00 missed"));
}

TEST_F(Appointments, AWeekdayHasItsOwnStartAndLengthUnlessTheyAreDamaged) {
  add_study_time(db, "javascript", "09:00", 40);
  db.run(R"sql(
      UPDATE classroom_schedule_slots
      SET starts_json = '{"1":"18:15","2":"25:00"}', durations_json = '{"1":90}')sql");
  const auto monday = daily_pass(db, "2026-03-02T00:00").back();
  EXPECT_EQ(monday.local_time, "18:15");
  EXPECT_EQ(monday.duration_minutes, 90);
  const auto tuesday = daily_pass(db, "2026-03-03T00:00").back();
  EXPECT_EQ(tuesday.local_time, "09:00");
  EXPECT_EQ(tuesday.duration_minutes, 40);

  // Weekdays that cannot be read stand for none: Tuesday's open appointment disappears, while
  // Monday's stays as history.
  db.run("UPDATE classroom_schedule_slots SET weekdays_json = 'every day'");
  EXPECT_THAT(pass("2026-03-03T00:01"), ElementsAre("03-02 18:15 missed"));
}

TEST_F(Appointments, AMovedAppointmentStaysUntilItsRuleIsEdited) {
  const auto rule = add_study_time(db, "javascript", "09:00");
  const auto id = daily_pass(db, "2026-03-02T10:00").at(0).id;
  const auto move = [&](const char* to) {
    return reschedule(db, id, to, greenwich, utc("2026-03-02T10:00")).disposition;
  };
  // Hour and minute take one or two digits each, without a sign, a third part or another
  // separator. Spaces around them are ignored, so " 11:5 " below means 11:05.
  for (const char* unreadable : {"", "24:00", "7.30", "+7:30", "007:30", "7:30:00"}) {
    EXPECT_EQ(error_of([&] { move(unreadable); }), "Choose a time as HH:MM.") << unreadable;
  }
  // Moving to the current minute makes the appointment due immediately; moving it later makes it
  // scheduled again.
  EXPECT_EQ(move("10:00"), Disposition::Due);
  EXPECT_EQ(move(" 11:5 "), Disposition::Scheduled);
  EXPECT_THAT(pass("2026-03-02T11:05"), ElementsAre("03-02 11:05 due"));
  // A due appointment still counts as unfired, and at its moved time.
  EXPECT_THAT(unfired_times_today(db, "2026-03-02"), ElementsAre(ClockTime{11, 5}));

  // Editing the rule overrides the move: the appointment goes to 18:00, and when the rule no
  // longer covers Mondays it is withdrawn.
  edit(rule, 18);
  EXPECT_THAT(pass("2026-03-02T11:06"), ElementsAre("03-02 18:00 scheduled"));
  edit(rule, 18, {2});
  EXPECT_THAT(pass("2026-03-02T11:07"), IsEmpty());
}

TEST_F(Appointments, AnAppointmentIsConsumedOnce) {
  const auto rule = add_study_time(db, "javascript", "09:00", 30, {1});
  const auto id = daily_pass(db, "2026-03-02T08:00").at(0).id;
  // The pass on the following day turns the appointment into a missed one.
  pass("2026-03-03T08:00");
  const Instant now = utc("2026-03-03T08:00");
  EXPECT_EQ(error_of([&] { reschedule(db, id, "12:00", greenwich, now); }),
            "Only an appointment that has not started, been skipped or been missed can be moved.");
  EXPECT_EQ(error_of([&] { claim(db, id, "german", "study:a", now); }),
            "This appointment belongs to another class.");

  // A missed appointment can no longer be moved, yet its own class may still start it.
  claim(db, id, "javascript", "study:a", now);
  // Claiming again with the same session is harmless and keeps the first time, 08:00, although
  // this call is made an hour later. Another session is refused.
  EXPECT_EQ(claim(db, id, "javascript", "study:a", now + std::chrono::hours{1}).resolved_at,
            "2026-03-03T08:00:00.000Z");
  EXPECT_EQ(error_of([&] { claim(db, id, "javascript", "study:b", now); }),
            "This appointment was already started or resolved.");
  EXPECT_EQ(error_of([&] { skip(db, id, now); }), "This appointment already has a session.");

  resolve(db, "study:a", true, now);
  // The first outcome stands: a later call with false does not undo the completion.
  resolve(db, "study:a", false, now);
  // Changing the rule does not touch a finished appointment, which keeps its 09:00.
  edit(rule, 18);
  EXPECT_THAT(pass("2026-03-02T08:00"), ElementsAre("03-02 09:00 completed"));
}

TEST_F(Appointments, ALessonOfAnEarlierVersionHasAlreadyUsedItsAppointment) {
  const auto rule = add_study_time(db, "german", "09:00");
  // These lessons name the rule and the date but no appointment. The pass has to connect them as
  // it books the day, or the learner would be asked to attend a class already dealt with.
  db.run(R"sql(
      INSERT INTO language_sessions (id, classroom_slot_id, language, session_date, level,
                                     unit_slug, status, lesson_json, started_at)
      VALUES (7, ?1, 'german', '2026-03-02', 'A1', 'u', 'skipped', '{}', ''),
             (8, ?1, 'german', '2026-03-03', 'A1', 'u', 'in_progress', '{}', ''))sql",
         rule);
  EXPECT_THAT(pass("2026-03-02T10:00"), ElementsAre("03-02 09:00 skipped"));
  pass("2026-03-03T10:00");
  // The lesson in progress has become the session of that day's appointment, found by its kind and
  // id.
  EXPECT_EQ(started_by(db, "language:8").value().local_date, "2026-03-03");
}

TEST_F(Appointments, EachStudyTimeFindsItsOwnEarlierLessonOfTheDay) {
  const auto morning = add_study_time(db, "german", "09:00");
  const auto evening = add_study_time(db, "german", "18:00");
  const auto lessons_on = [&](const char* day) {
    std::vector<std::string> found;
    // Results are keyed by rule, so the lambda puts a readable name in place of the id, and a
    // lesson credited to the wrong study time would show.
    for (const auto& [rule, lesson] : legacy_lessons(db, day)) {
      found.push_back(fmt::format("{} {} {}", rule == morning ? "morning" : "evening",
                                  lesson.session_ref, enums::name(lesson.disposition)));
    }
    return found;
  };
  // Two lessons share the morning rule on 2 March and one result is expected, from row 9. Row 10
  // lies on the next day and must not appear.
  db.run(R"sql(
      INSERT INTO language_sessions (id, classroom_slot_id, language, session_date, level,
                                     unit_slug, status, lesson_json, started_at)
      VALUES (7, ?1, 'german', '2026-03-02', 'A1', 'u', 'skipped', '{}', ''),
             (9, ?1, 'german', '2026-03-02', 'A1', 'u', 'in_progress', '{}', ''),
             (8, ?2, 'german', '2026-03-02', 'A1', 'u', 'completed', '{}', ''),
             (10, ?1, 'german', '2026-03-03', 'A1', 'u', 'completed', '{}', ''))sql",
         morning, evening);
  EXPECT_THAT(lessons_on("2026-03-02"),
              ElementsAre("morning language:9 started", "evening language:8 completed"));

  // A classroom session for the same rule and day takes precedence over the language lesson, and
  // the evening's result is unaffected.
  db.run(R"sql(
      INSERT INTO classroom_sessions (id, subject_id, slot_id, session_date, status, title,
                                      payload_json, prompt_version, started_at)
      VALUES (3, 'german', ?1, '2026-03-02', 'completed', 't', '{}', 'v', ''))sql",
         morning);
  EXPECT_THAT(lessons_on("2026-03-02"),
              ElementsAre("morning classroom:3 completed", "evening language:8 completed"));
  // The lesson on 3 March belongs to the morning rule, so the evening finds none.
  EXPECT_EQ(legacy_lesson(db, evening, "2026-03-03"), std::nullopt);
}

TEST_F(Appointments, UpcomingClassesReachIntoTomorrowWithoutStoringIt) {
  add_study_time(db, "javascript", "10:00", 30, {1, 2});
  add_study_time(db, "german", "07:00", 45, {2});
  pass("2026-03-02T08:00");
  const auto coming = [&](const char* time, bool paused = false) {
    const Date monday = time::parse_date("2026-03-02").value();
    return lists::map(upcoming(db, greenwich, utc(time), monday, paused), [](const Upcoming& next) {
      // Takes the day, hour and minute out of the timestamp, as in "02T10:00".
      return next.course_id + " " + time::rfc3339_seconds(next.fires_at).substr(8, 8);
    });
  };
  // Half an hour after its start the class at 10:00 is still listed, and one second later it is
  // gone.
  EXPECT_THAT(coming("2026-03-02T10:30"),
              ElementsAre("javascript 02T10:00", "german 03T07:00", "javascript 03T10:00"));
  EXPECT_THAT(coming("2026-03-02T10:30:01"), ElementsAre("german 03T07:00", "javascript 03T10:00"));
  EXPECT_THAT(coming("2026-03-02T08:00", true), IsEmpty());
  // Tuesday's classes were worked out for the answer alone; the table holds just Monday's
  // appointment from the pass.
  EXPECT_EQ(test::count(db, "schedule_occurrences"), 1);
}

}  // namespace
}  // namespace reva::domain::schedule

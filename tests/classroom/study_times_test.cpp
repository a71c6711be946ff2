/*
 * Covers the weekly study times of a class: how a start is read, when the next one falls, what
 * upsert_slot stores or refuses, and what deleting or using a slot does. The fixture's save() lays
 * JSON keys over a Monday at 07:30 for JavaScript, and refusal() returns the message that such a
 * save throws. An accepted save stays in the database, so later steps in a test meet the slots of
 * earlier ones. The last two tests add daily passes and lesson sessions, since those decide
 * whether a slot may be deleted or started.
 */
#include "classroom/study_times.hpp"

#include <gmock/gmock.h>

#include "domain/programs/lesson_history.hpp"
#include "domain/schedule/dispositions.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::classroom {
namespace {

using test::add_study_time;
using test::count;
using test::error_of;
using testing::ElementsAre;

constexpr auto accepted = "(nothing thrown)";

class StudyTimes : public testing::Test {
 protected:
  /// Saves a Monday at 07:30 for JavaScript, with the keys of `changes` in place of its own.
  std::int64_t save(std::string_view changes = "{}") {
    Json input = json::parse(
        R"({"subject_id":"javascript","hour":7,"minute":30,"weekdays":[1],"enabled":true})");
    input.update(json::parse(changes));
    return upsert_slot(db, json::from_value<UpsertClassroomSlotInput>(input));
  }

  std::string refusal(std::string_view changes) {
    return error_of([&] { save(changes); });
  }

  Connection db = test::study_database();
};

TEST(WeeklyPatterns, AStartIsReadLeniently) {
  for (const char* text : {"7:05", " 07:05 ", "7:5", "+07:05"}) {
    EXPECT_EQ(parse_clock(text), (ClockTime{7, 5})) << text;
  }
  // Spaces around the text and a leading plus are fine, but a space before the colon, a missing
  // part, seconds or a minus sign make it no time at all.
  for (const char* text : {"24:00", "7:60", "7", "7:", ":30", "7:05:00", "7 :05", "-0:00"}) {
    EXPECT_EQ(parse_clock(text), std::nullopt) << text;
  }
}

TEST(WeeklyPatterns, TheNextStartIsStrictlyAhead) {
  // Monday's own start of 07:30 takes the place of the general 06:00. Tuesday has a start but is
  // not among the weekdays, so it must not be offered.
  const WeeklyPattern mondays{.weekdays = {1}, .hour = 6, .starts = {{1, {7, 30}}, {2, {8, 0}}}};
  const auto at = [](const char* time) { return time::Zone{"UTC"}.to_local(test::utc(time)); };
  EXPECT_EQ(next_fire_at(mondays, at("2026-03-02T07:29:59"), false), "2026-03-02T07:30:00");
  // With true, the start one second ahead is passed over and the answer is a week later.
  EXPECT_EQ(next_fire_at(mondays, at("2026-03-02T07:29:59"), true), "2026-03-09T07:30:00");
  EXPECT_EQ(next_fire_at(mondays, at("2026-03-02T07:30"), false), "2026-03-09T07:30:00");
  // A pattern without weekdays has no next start, and the given moment comes back unchanged.
  EXPECT_EQ(next_fire_at({}, at("2026-03-02T07:30:11"), false), "2026-03-02T07:30:11");
}

TEST_F(StudyTimes, AStudyTimeIsStoredInOneFormAndSetsTheLessonLength) {
  // Weekdays are sorted and freed of duplicates. Friday and Wednesday keep 45 and Monday gets 30.
  // Monday's start equals the slot's own and is dropped, and 8:0 becomes 08:00. Saturday's 1 and
  // Thursday's "never" belong to days not chosen, so they are discarded rather than refused.
  save(R"({"weekdays": [5, 1, 3, 5], "durations": {"3": 45, "5": 45, "6": 1},
           "starts": {"1": "7:30", "3": "8:0", "4": "never"}})");
  EXPECT_EQ(db.one<std::string>(R"sql(
                SELECT weekdays_json || durations_json || starts_json
                FROM classroom_schedule_slots)sql"),
            R"([1,3,5]{"1":30,"3":45,"5":45}{"3":"08:00"})");
  EXPECT_EQ(program_row(db, "javascript").session_minutes, 45);
  EXPECT_EQ(weekly_minutes_scheduled(db, "javascript"), 120);

  save(R"({"hour": 20})");
  EXPECT_EQ(program_row(db, "javascript").session_minutes, 45);
  // The first slot still holds days of 45 minutes, yet the lesson length falls to 30, so it is not
  // simply the longest day.
  save(R"({"hour": 22, "weekdays": [1, 2], "durations": {"1": 30, "2": 30}})");
  EXPECT_EQ(program_row(db, "javascript").session_minutes, 30);
}

TEST_F(StudyTimes, WhatIsNoStudyTimeIsRefused) {
  const auto german = add_study_time(db, "german", "20:00");
  save(R"({"hour": 12, "enabled": false})");
  // Hour 24 comes with no weekdays, which shows that the time is checked first. The 12:30 slot is
  // disabled but still occupies its time within the class, and a German slot's id is not found
  // when the request is for JavaScript.
  const std::pair<std::string, const char*> cases[] = {
      {R"({"subject_id": "latin"})",
       "This class is no longer on this desk. Open Classes to see what is."},
      {R"({"hour": 24, "weekdays": []})", "classroom slot time is invalid"},
      {R"({"weekdays": []})", "select at least one valid weekday"},
      {R"({"weekdays": [1, 8]})", "select at least one valid weekday"},
      {R"({"durations": {"1": 9}})", "a day's study time must last between 10 and 480 minutes"},
      {R"({"starts": {"1": "8h"}})", "8h is not a time of day (use HH:MM)"},
      {R"({"hour": 12})", "this class already has a slot at that time"},
      {fmt::format(R"({{"id": {}}})", german), "classroom slot was not found"}};
  for (const auto& [changes, text] : cases) EXPECT_EQ(refusal(changes), text);
  EXPECT_EQ(count(db, "classroom_schedule_slots"), 2);
}

TEST_F(StudyTimes, AnOverlapIsRefusedWithItsSentence) {
  add_study_time(db, "german", "07:00", 60, {1, 2, 3});
  add_study_time(db, "italian", "23:30", 60, {7});
  // Each start is turned into a span that may cross midnight. Italian runs from Sunday 23:30 to
  // Monday 00:30 and so meets 00:29, and 451 minutes from Tuesday 23:30 end at 07:01 on Wednesday.
  // The sentence names the earliest clash of the week, even for [3, 2], and counts the rest.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"minute": 59})", "Monday at 07:59 overlaps German on Monday at 07:00 (60 min)"},
      {R"({"weekdays": [3, 2]})",
       "Tuesday at 07:30 overlaps German on Tuesday at 07:00 (60 min) and 1 other overlap"},
      {R"({"weekdays": [1, 2, 3]})",
       "Monday at 07:30 overlaps German on Monday at 07:00 (60 min) and 2 other overlaps"},
      {R"({"hour": 12, "starts": {"1": "00:29"}})",
       "Monday at 00:29 overlaps Italian on Sunday at 23:30 (60 min)"},
      {R"({"hour": 23, "weekdays": [2], "durations": {"2": 451}})",
       "Tuesday at 23:30 overlaps German on Wednesday at 07:00 (60 min)"}};
  for (const auto& [changes, overlap] : cases) {
    EXPECT_EQ(refusal(changes),
              fmt::format("JavaScript & Browser on {}. Choose another time or shorten a session.",
                          overlap));
  }
  // Spans that only touch are allowed: 06:30 ends at 07:00, 08:00 begins as German ends, and 00:30
  // begins as Italian ends.
  for (const char* touching : {R"({"hour": 6})", R"({"hour": 8, "minute": 0})", R"({"hour": 0})"}) {
    EXPECT_EQ(refusal(touching), accepted);
  }
}

TEST_F(StudyTimes, ASundayNightRunsIntoMondayMorning) {
  add_study_time(db, "german", "00:15", 30, {1});
  // 46 minutes from 23:30 end at 00:16, one minute into German, so the week has to wrap from day 7
  // to day 1.
  EXPECT_THAT(refusal(R"({"hour": 23, "weekdays": [7], "durations": {"7": 46}})"),
              testing::HasSubstr("Sunday at 23:30 overlaps German on Monday at 00:15"));
}

TEST_F(StudyTimes, OnlyTimesThatCouldFireStandInTheWay) {
  save(R"({"subject_id": "typescript"})");  // Its programme stays off.
  const auto own = save();
  EXPECT_EQ(refusal(R"({"minute": 40, "enabled": false})"), accepted);
  // JavaScript is still off here, as the empty list below shows, yet its enabled time blocks
  // another of the same class. TypeScript's 07:30 did not block it. With its own id the slot may
  // move to 07:50, since it is not compared with itself.
  EXPECT_THAT(refusal(R"({"minute": 50})"), testing::HasSubstr("overlaps JavaScript & Browser"));
  EXPECT_EQ(refusal(fmt::format(R"({{"id": {}, "minute": 50}})", own)), accepted);

  EXPECT_THAT(all_schedule_times(db), testing::IsEmpty());
  // This also switches the class on, so the moved 07:50 appears beside 06:00, while the disabled
  // 07:40 stays out.
  add_study_time(db, "javascript", "06:00");
  EXPECT_THAT(all_schedule_times(db), ElementsAre(ClockTime{6, 0}, ClockTime{7, 50}));
}

TEST_F(StudyTimes, DeletingTheLastOnePausesTheClassAndKeepsItsHistory) {
  namespace sessions = domain::sessions;
  const Instant now = test::utc("2026-03-03T08:00");
  const auto slot = add_study_time(db, "javascript", "09:00");
  test::daily_pass(db, "2026-03-02T08:00");
  test::daily_pass(db, "2026-03-03T08:00");
  const Json selection = {{"slot_id", slot}, {"service_date", "2026-03-03"}};
  const auto open = sessions::plan(db, test::lesson_request(db, "javascript", "k", selection), now);
  EXPECT_EQ(error_of([&] { delete_slot(db, slot); }),
            "finish the active class before deleting this slot");

  sessions::finish(db, open.id, open.revision, 0, sessions::Disposition::Skipped, now,
                   [](Connection&) { return Json::object(); });
  // Discarded, the lesson leaves its study time to the next one.
  EXPECT_NO_THROW(validate_slot_start(db, "javascript", slot, "2026-03-03"));
  delete_slot(db, slot);
  // Deleting a slot that is already gone does nothing and does not throw.
  delete_slot(db, slot);
  EXPECT_THAT(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
              ElementsAre("missed"));
  EXPECT_FALSE(program_row(db, "javascript").enabled);
  EXPECT_EQ(count(db, "classes WHERE status = 'paused'"), 1);

  // The session that used the deleted study time must not count against the next one.
  const auto next = add_study_time(db, "german", "18:00");
  EXPECT_NO_THROW(validate_slot_start(db, "german", next, "2026-03-03"));
}

TEST_F(StudyTimes, ALessonStartsOnlyOnAnUnusedTimeOfItsOwnClass) {
  const auto slot = add_study_time(db, "javascript", "09:00");
  const auto start = [&](const char* subject_id) {
    return error_of([&] { validate_slot_start(db, subject_id, slot, "2026-03-02"); });
  };
  const auto due = test::daily_pass(db, "2026-03-02T10:00").at(0);
  EXPECT_EQ(start("javascript"), accepted);
  EXPECT_EQ(start("german"), "classroom slot does not belong to this subject");
  // Skipping the appointment uses up the day, unlike a lesson discarded through sessions::finish,
  // which leaves its time free.
  domain::schedule::skip(db, due.id, test::utc("2026-03-02T10:00"));
  EXPECT_EQ(start("javascript"), "this class slot is already complete for today");
}

}  // namespace
}  // namespace reva::classroom

/*
 * Runs plan_week against a study database, as a preview or as a commit, and compares the returned
 * plan with what the tables hold afterwards. The fixture's plan() fixes the subject, the goal and
 * the Monday that planning starts from, so a test varies just the windows, the target and the
 * commit flag. stored() reads the German slots back, which shows whether a commit replaced the
 * planned times, spared the manual ones or left both alone.
 */
#include "classroom/planner.hpp"

#include <gmock/gmock.h>

#include "domain/languages/program.hpp"
#include "domain/programs/slot_rows.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::classroom {
namespace {

using test::error_of;
using testing::ElementsAre;
using Windows = std::vector<AvailabilityWindowInput>;

class Planner : public testing::Test {
 protected:
  WeeklyPlan plan(const Windows& windows, bool commit, std::int64_t target = 90) {
    return plan_week(db, {"german", "  Read a novel ", target, windows, commit}, "2026-03-02",
                     test::utc("2026-03-02T06:00"));
  }

  // Minutes are left out of the text, so a slot at 07:15 reads as "planned 7 [2]", and slots of
  // other subjects are filtered out.
  std::vector<std::string> stored() {
    return db.all<std::string>(R"sql(
        SELECT source || ' ' || hour || ' ' || weekdays_json FROM classroom_schedule_slots
        WHERE subject_id = 'german' ORDER BY hour)sql");
  }

  Connection db = test::study_database();
};

TEST_F(Planner, APreviewMergesWindowsAndReportsOverlapsThatACommitRefuses) {
  test::add_study_time(db, "italian", "18:15", 30, {1});
  const Windows windows{{{1}, 18, 0, 19, 0}, {{3, 1}, 7, 0, 8, 0}, {{3}, 7, 0, 9, 0}};
  const WeeklyPlan preview = plan(windows, false);
  EXPECT_EQ(json::write(preview.slots),
            R"([{"hour":7,"minute":0,"weekdays":[1,3]},{"hour":18,"minute":0,"weekdays":[1]}])");
  // Monday and Wednesday at 07:00 plus Monday at 18:00 add up to 90 minutes, so a target of 91 is
  // missed by one.
  EXPECT_EQ(preview.total_weekly_minutes, 90);
  EXPECT_TRUE(preview.meets_target);
  EXPECT_FALSE(plan(windows, false, 91).meets_target);
  EXPECT_EQ(preview.conflicts.size(), 1);

  EXPECT_EQ(error_of([&] { plan(windows, true); }),
            "German on Monday at 18:00 overlaps Italian on Monday at 18:15 (30 min). Choose "
            "another time or shorten a session.");
  EXPECT_THAT(stored(), testing::IsEmpty());
  EXPECT_EQ(program_row(db, "german").learning_goal, "");
}

TEST_F(Planner, ACommitReplacesThePlannedTimesWithTheirPendingAppointments) {
  test::add_study_time(db, "german", "20:00", 30, {5});
  plan({{{1, 2}, 7, 0, 8, 0}}, true);
  test::daily_pass(db, "2026-03-02T06:00");
  test::daily_pass(db, "2026-03-03T06:00");

  plan({{{2}, 7, 15, 8, 0}}, true, 120);
  EXPECT_THAT(stored(), ElementsAre("planned 7 [2]", "manual 20 [5]"));
  // Monday's 07:00 passed unused and stays as missed. Tuesday's 07:00 was still ahead at 06:00, so
  // the new plan takes it away with its slot and the noon pass finds 07:15 due instead.
  test::daily_pass(db, "2026-03-03T12:00");
  EXPECT_THAT(
      db.all<std::string>(
          "SELECT local_time || ' ' || disposition FROM schedule_occurrences ORDER BY fires_at"),
      ElementsAre("07:00 missed", "07:15 due"));
  EXPECT_EQ(contract_with_goal(program_row(db, "german"), "Teach."),
            "LEARNER GOAL FOR THIS CLASS: Read a novel\n\nTeach.");
  EXPECT_EQ(language::program_row(db, "german").weekly_minutes, 120);
}

TEST_F(Planner, ARefusedCommitKeepsTheEarlierPlan) {
  test::add_study_time(db, "german", "20:00", 30, {5});
  const Windows morning{{{1}, 7, 0, 8, 0}};
  plan(morning, true);
  // The last case asks for Monday while the manual class is on Friday: sharing the start time is
  // enough for a refusal, even on another weekday.
  const std::tuple<Windows, std::int64_t, const char*> cases[] = {
      {morning, -1, "target weekly minutes cannot be negative"},
      {morning, 5, "weekly practice must be between 10 and 10080 minutes"},
      {{}, 60, "add at least one availability window"},
      {{{{1}, 7, 60, 9, 0}}, 60, "availability window time is invalid"},
      {{{{0}, 7, 0, 9, 0}}, 60, "every availability window needs at least one valid weekday"},
      {{{{1}, 7, 30, 7, 30}}, 60, "availability window end time must be after its start time"},
      {{{{1}, 20, 0, 21, 0}},
       60,
       "A manual class already uses 20:00. Choose another planning window or edit that class time "
       "first."}};
  for (const auto& [windows, target, refusal] : cases) {
    EXPECT_EQ(error_of([&] { plan(windows, true, target); }), refusal);
  }
  EXPECT_THAT(stored(), ElementsAre("planned 7 [1]", "manual 20 [5]"));
  EXPECT_EQ(program_row(db, "german").target_weekly_minutes, 90);
}

}  // namespace
}  // namespace reva::classroom

/*
 * Follows an appointment from its claim by a first lesson to its final disposition, with times
 * counted from 09:00. At 61 minutes it is a block, at 60 it is not: within a block lessons follow
 * one another, and the minutes left decide what comes next. A block can close when a lesson ends,
 * through end_block or in a daily pass. begin() has to run first in each test, as it sets the id
 * that the other helpers read.
 */
#include "domain/schedule/blocks.hpp"

#include <gmock/gmock.h>

#include "domain/schedule/claims.hpp"
#include "domain/schedule/dispositions.hpp"
#include "domain/sessions/lifecycle.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva::domain::schedule {
namespace {

using namespace std::chrono_literals;
using test::error_of;

class Blocks : public testing::Test {
 protected:
  /// Starts an appointment of this length with its first lesson.
  std::string begin(std::int64_t minutes) {
    test::add_study_time(db, "javascript", "09:00", minutes);
    // The ID must be set before new_lesson(), which puts it into the lesson request.
    id = test::daily_pass(db, "2026-03-02T09:00").at(0).id;
    std::string lesson = new_lesson("first");
    claim(db, id, "javascript", study_ref(lesson), start);
    return lesson;
  }

  std::string new_lesson(std::string_view key) {
    const auto request = test::lesson_request(db, "javascript", key, {{"occurrence_id", id}});
    return test::ready_session(db, request, start).id;
  }

  /// The appointment's disposition after the lesson has ended.
  Disposition end_lesson(const std::string& lesson, bool completed, std::chrono::minutes after) {
    using sessions::Disposition;
    const Instant now = start + after;
    // Revision 0 fits only a lesson without a saved checkpoint, and the 1 given to finish is the
    // revision that this save produces, so a lesson can go through here once.
    sessions::save_checkpoint(db, lesson, 0, {.stage = sessions::Stage::Feedback}, now);
    const auto active =
        sessions::activate_inner(db, lesson, sessions::get(db, lesson).revision, now, true);
    sessions::finish(db, lesson, active.revision, 1,
                     completed ? Disposition::Completed : Disposition::Skipped, now,
                     [&](Connection& db) {
                       finish_step(db, study_ref(lesson), completed, now);
                       return Json::object();
                     });
    return get(db, id).disposition;
  }

  /// The appointment's disposition after the daily pass at `utc(time)`.
  Disposition pass_at(std::string_view time) {
    test::daily_pass(db, time);
    return get(db, id).disposition;
  }

  Connection db = test::study_database();
  const Instant start = test::utc("2026-03-02T09:00");
  std::string id;
};

TEST_F(Blocks, TheTimeLeftDecidesWhatComesNext) {
  begin(120);
  using enum BlockNext;
  // Elapsed time is cut to whole minutes: 90 min 59 s counts as 90, so 30 remain. The remainder
  // stays within 0 and 120, even before the start. The rows mark the edges: Topic down to 30
  // minutes, Retrieval from 29 to 10, Done from 9. With 120 left, the next topic still gets only
  // 60.
  const struct {
    std::chrono::seconds after;
    std::int64_t remaining;
    BlockNext next;
    std::int64_t next_minutes;
  } moments[] = {{-5min, 120, Topic, 60},    {90min + 59s, 30, Topic, 30},
                 {91min, 29, Retrieval, 29}, {110min, 10, Retrieval, 10},
                 {111min, 9, Done, 0},       {5h, 0, Done, 0}};
  for (const auto& moment : moments) {
    const auto block = block_progress(db, id, start + moment.after).value();
    EXPECT_EQ(std::tie(block.remaining_minutes, block.next, block.next_minutes),
              std::tie(moment.remaining, moment.next, moment.next_minutes));
  }
}

TEST_F(Blocks, AnHourIsNoBlockAndEndsWithItsLesson) {
  const auto lesson = begin(60);
  EXPECT_EQ(error_of([&] { end_block(db, id, start); }),
            "This appointment is not a block in progress.");
  // Discarded, its lesson gives the time back.
  EXPECT_EQ(end_lesson(lesson, false, 1min), Disposition::Due);
}

TEST_F(Blocks, LessonsFollowOneAnotherUntilTheTimeIsSpent) {
  const auto first = begin(120);
  const auto hand_to = [&](const std::string& lesson, std::chrono::minutes after) {
    continue_block(db, id, "javascript", study_ref(lesson), start + after);
  };
  EXPECT_EQ(error_of([&] { hand_to("another", 5min); }),
            "Finish the current lesson before starting the next one.");
  EXPECT_EQ(end_lesson(first, true, 50min), Disposition::Started);

  const auto second = new_lesson("second");
  // At 111 minutes only 9 remain, too few for a new lesson. The same call passes below because the
  // second lesson already holds the block by then.
  EXPECT_EQ(error_of([&] { hand_to(second, 111min); }), "This block's time is spent.");
  hand_to(second, 51min);
  hand_to(second, 111min);
  // Only 5 minutes remain, and skipping the second lesson does not undo the completed first.
  EXPECT_EQ(end_lesson(second, false, 115min), Disposition::Completed);
}

TEST_F(Blocks, ABlockEndedEarlyIsCompletedByAnyCompletedLesson) {
  end_lesson(begin(61), true, 20min);
  EXPECT_EQ(end_block(db, id, start + 21min).disposition, Disposition::Completed);
}

TEST_F(Blocks, ABlockLeftWithTimeToSpareEndsOnceTheTimeIsSpent) {
  end_lesson(begin(120), true, 50min);
  // 10:50 leaves 10 minutes, enough for another lesson; 10:51 leaves 9.
  EXPECT_EQ(pass_at("2026-03-02T10:50"), Disposition::Started);
  EXPECT_EQ(pass_at("2026-03-02T10:51"), Disposition::Completed);
}

// A lesson paused 95 minutes into a two-hour block, as a quit or a crash leaves it too: the block
// is not given back to its study time, and the lesson resumed in it spends what is left.
TEST_F(Blocks, ALessonPausedInABlockKeepsTheBlocksClock) {
  const auto lesson = begin(120);
  const auto opened =
      sessions::activate_inner(db, lesson, sessions::get(db, lesson).revision, start + 1min, true);
  sessions::pause(db, lesson, opened.revision, start + 95min);
  EXPECT_FALSE(end_lapsed_claims(db, "2026-03-02", start + 95min));
  // Pausing does not stop the clock: 120 - 95 = 25 minutes remain, counted from the original
  // start.
  const auto block = block_progress(db, id, start + 95min).value();
  EXPECT_EQ(std::tie(block.started_at, block.remaining_minutes, block.next),
            std::tuple("2026-03-02T09:00:00.000Z", 25, BlockNext::Retrieval));
  EXPECT_EQ(end_lesson(lesson, true, 115min), Disposition::Completed);
}

TEST_F(Blocks, ABlockWaitsForTheLessonThatIsOpenInIt) {
  begin(61);
  // The time ran out the day before, but the pass does not close a block whose lesson is still
  // open.
  EXPECT_EQ(pass_at("2026-03-03T08:00"), Disposition::Started);
}

TEST_F(Blocks, ALessonThatOutlivesItsBlockChangesNothing) {
  const auto lesson = begin(61);
  // No lesson is completed yet, hence Skipped, and the later completion does not alter that.
  EXPECT_EQ(end_block(db, id, start + 1min).disposition, Disposition::Skipped);
  EXPECT_EQ(end_lesson(lesson, true, 70min), Disposition::Skipped);
}

}  // namespace
}  // namespace reva::domain::schedule

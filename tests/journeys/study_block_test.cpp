// A study block of two hours, left 95 minutes in by a pause, a quit or a crash: it keeps its clock,
// and the lesson resumed in it spends the time that is left.

#include <gmock/gmock.h>

#include "base/time.hpp"
#include "storage/sqlite.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

constexpr auto course = "system-design";

/// Moves the start of the day's one appointment this far back, as if that time had passed in it.
void move_start_back(std::chrono::minutes by) {
  Connection db{Desk::database_file(), Connection::Mode::ReadWrite};
  const auto started =
      time::parse_rfc3339(db.one<std::string>("SELECT resolved_at FROM schedule_occurrences"));
  db.run("UPDATE schedule_occurrences SET resolved_at = ?1", time::rfc3339_millis(*started - by));
}

Json block_of(Desk& desk) {
  const Json blocks = desk.call("get_app_state").at("blocks");
  return blocks.size() == 1 ? blocks[0] : Json{};
}

TEST(StudyBlock, APauseAQuitOrACrashInsideItKeepsItsClock) {
  enum class Left { Paused, AtAQuit, AtACrash };
  const Tutor tutor;
  Desk desk;
  for (const auto left : {Left::Paused, Left::AtAQuit, Left::AtACrash}) {
    SCOPED_TRACE(fmt::format("left {}", static_cast<int>(left)));
    join_class(desk, course, "advisory", 120);
    const Json lesson = start_lesson(desk, course);
    move_start_back(95min);
    const auto began = block_of(desk).at("started_at");

    if (left == Left::Paused) {
      desk.call("pause_class_lesson", {{"sessionId", lesson.at("session_id")}});
    } else if (left == Left::AtAQuit) {
      EXPECT_EQ(desk.quit(), 0);
      desk.restart();
    } else {
      desk.kill();
      desk.restart();
    }
    const auto expect_block_at_95 = [&] {
      const Json block = block_of(desk);
      ASSERT_TRUE(block.is_object()) << desk.call("get_app_state").at("appointments");
      EXPECT_EQ(block.at("started_at"), began);
      EXPECT_EQ(block.at("remaining_minutes"), 25);
      EXPECT_EQ(block.at("next"), "retrieval");
      EXPECT_EQ(desk.call("get_app_state").at("alarm"), nullptr);
    };
    expect_block_at_95();

    const Json resumed = desk.call("resume_classroom_session", {{"subjectId", course}});
    EXPECT_EQ(resumed.at("lesson").at("session_id"), lesson.at("session_id"));
    expect_block_at_95();
    // Completed twenty minutes on, with five minutes of the block left, the day counts once.
    move_start_back(20min);
    finish_lesson(desk, resumed.at("lesson"));
    const Json after = desk.call("get_app_state");
    EXPECT_EQ(after.at("blocks"), Json::array());
    EXPECT_EQ(after.at("alarm"), nullptr);
    EXPECT_EQ(after.at("classroom_slots").at(0).at("owed"), false);
    desk.quit();
    {
      Connection db{Desk::database_file()};
      EXPECT_EQ(db.all<std::string>("SELECT disposition FROM schedule_occurrences"),
                std::vector<std::string>{"completed"});
      EXPECT_EQ(db.all<std::string>("SELECT status FROM study_sessions"),
                std::vector<std::string>{"completed"});
    }
    fs::remove_all(Desk::data_folder());
    desk.restart();
  }
}

}  // namespace
}  // namespace reva::test

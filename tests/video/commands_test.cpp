#include <gmock/gmock.h>

#include "agents/job/processes.hpp"
#include "agents/job/spec.hpp"
#include "support/database.hpp"
#include "support/desk.hpp"
#include "system/child.hpp"

namespace reva::video {
namespace {

using namespace testing;

TEST(VideoCommands, AnswerThroughTheDesk) {
  test::Desk desk;
  EXPECT_EQ(json::write(desk.call("stop_video_stage")), "false");
  const auto rows = desk.call("get_video_eligibility", {{"force", true}});
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(
      json::write(rows[3]["reason"]),
      R"("Vellacord can't read this tool's usage or limits, so it can't warn you or stop at your cap.")");
  EXPECT_EQ(desk.rejection("get_video_brief",
                           {{"sessionId", "study-missing"}, {"choices", {{"tier", "template"}}}}),
            "This lesson no longer exists.");
  EXPECT_THAT(
      desk.rejection("get_video_brief", {{"sessionId", "s"}, {"choices", {{"tier", "huge"}}}}),
      HasSubstr("unknown variant `huge`"));
}

}  // namespace
}  // namespace reva::video

namespace reva::video {
namespace {

TEST(VideoStartUp, KillsTheStageALastRunLeftBehindAndMarksItsTakeInterrupted) {
  auto db = test::seeded_database();
  process::Child left{{.program = "sh", .args = {"-c", "sleep 300"}}, {}};
  db.run(
      "INSERT INTO lesson_video (id, video_id, take_no, session_id, runner, tier, status, stage, "
      "cap_usd, pgid, process_started_at, created_at, updated_at) VALUES ('take-1', 'video-1', 1, "
      "'study-1', 'claude-cli', 'template', 'running', 'plan', 5.0, ?1, ?2, 'now', 'now')",
      static_cast<std::int64_t>(left.pid()),
      agents::job::stamp(*agents::job::process_start_time(left.pid())));
  test::Desk desk;
  desk.call("stop_video_stage");
  EXPECT_EQ(left.wait_for(std::chrono::seconds{5}), -1);
  EXPECT_EQ(db.one<std::string>("SELECT status || '|' || stop_kind FROM lesson_video"),
            "interrupted|quit");
}

}  // namespace
}  // namespace reva::video

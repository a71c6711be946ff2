#include <gmock/gmock.h>

#include "support/desk.hpp"

namespace reva::video {
namespace {

using namespace testing;

TEST(VideoCommands, AnswerThroughTheDesk) {
  test::Desk desk;
  EXPECT_EQ(json::write(desk.call("stop_video_stage")), "false");
  const auto rows = desk.call("get_video_eligibility", {{"force", true}});
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(json::write(rows[3]["reason"]),
            R"("Vellacord can't read this tool's usage or limits, so it can't warn you or stop at your cap.")");
  EXPECT_EQ(desk.rejection("get_video_brief", {{"sessionId", "study-missing"}, {"choices", {{"tier", "template"}}}}),
            "This lesson no longer exists.");
  EXPECT_THAT(desk.rejection("get_video_brief", {{"sessionId", "s"}, {"choices", {{"tier", "huge"}}}}),
              HasSubstr("unknown variant `huge`"));
}

}  // namespace
}  // namespace reva::video

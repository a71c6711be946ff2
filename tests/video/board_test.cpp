/*
 * Checks the board of sketched frames: how it is built from a plan, its voice clips and its
 * pictures, and when a stored one still counts as current. The fixture holds the inputs both tests
 * share. The second test also writes a board and its pictures into the sandbox's take folder, then
 * varies one input at a time against it.
 */
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/fixture.hpp"
#include "video/frames/board_frames.hpp"
#include "video/take/files.hpp"

namespace reva::video::frames {
namespace {

using testing::Contains;
using testing::Not;

struct Boards : testing::Test {
  fs::path take = reva::test::sandbox() / "take";
  script::Plan plan = test::plan();
  lesson::LessonSource lesson = test::lesson();
  lesson::CheckText check_text = test::check_text();
  // Built from the two members above, so it stays declared after them: members are initialised in
  // declaration order.
  script::CheckContext check{lesson, check_text, test::bans};
  Changes none;
  voice::Manifest manifest;
  tools::Toolchain toolchain;
};

TEST_F(Boards, OfferOnlyTemplatesThePlanCheckAndTheFramesWordsAllow) {
  for (const auto& line : plan.script.lines)
    manifest.clips.push_back({.line_id = line.id, .seconds = 2});
  const SketchInputs inputs{take, plan, none, lesson, manifest, "w", toolchain, {}};
  const auto times = timing(plan, manifest);
  // Only f1 is given a picture here, so f2 falls back to the path made from its id, sketch/f2.png.
  const auto frames = board_frames(inputs, plan, times, {{"f1", "sketch/one.png"}}, check);
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_THAT(frames[0].allowed, Contains(script::Template::Title));
  EXPECT_THAT(frames[2].allowed, Not(Contains(script::Template::Chapter)));
  EXPECT_EQ(frames[0].snapshot, "sketch/one.png");
  EXPECT_EQ(frames[1].snapshot, "sketch/f2.png");
  EXPECT_EQ(frames[0].at, 2.9);
  EXPECT_FALSE(frames[0].changed);
}

TEST_F(Boards, AreCurrentOnlyForTheWordsChangesTemplatesAndSnapshotsTheyWereBuiltWith) {
  Board stored{.words = "w"};
  for (const auto& frame : plan.storyboard.frames) {
    stored.frames.push_back(
        {.id = frame.id, .template_ = frame.template_, .snapshot = "sketch/" + frame.id + ".png"});
    files::make_folders(take / "sketch");
    files::write_whole(take / "sketch" / (frame.id + ".png"), "png");
  }
  take::Files(take).write("sketch/board.json", stored);
  EXPECT_TRUE(current(take, plan, none, "w"));
  EXPECT_FALSE(current(take, plan, none, "other words"));
  EXPECT_FALSE(current(take, plan, {.words = {{"l1", "changed"}}}, "w"));
  // The stored board still lists this picture; the missing file alone makes the board stale.
  fs::remove(take / "sketch/f3.png");
  EXPECT_FALSE(current(take, plan, none, "w"));
  EXPECT_EQ(changes(take), none);
}

}  // namespace
}  // namespace reva::video::frames

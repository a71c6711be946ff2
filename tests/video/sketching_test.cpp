// The sketch of a take and the change of one frame, on a stand-in HyperFrames: what is built,
// swept and recorded, and that a change that fails or makes its frame worse leaves nothing
// changed.
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "support/sandbox.hpp"
#include "video/failed.hpp"
#include "video/fixture.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/change.hpp"
#include "video/frames/sketch.hpp"
#include "video/standin.hpp"

namespace reva::video::frames {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

std::string read(const fs::path& file) { return files::try_read(file).value_or("(none)"); }

struct Sketching : testing::Test {
  Sketching() {
    // Every line holds 2 s of voice and 1 s more, so f3 runs from 6 s to 9 s.
    for (const auto& line : plan.script.lines)
      manifest.clips.push_back({.line_id = line.id, .seconds = 2});
  }

  SketchInputs inputs(const Changes& with) const {
    return {take, plan, with, lesson, manifest, "approved", hyperframes.toolchain, kit};
  }
  Board sketched() { return sketch(inputs(none), check, signal.second, sink, progress); }
  Board change(const Changes& to) {
    return change_frame(inputs(to), none, "f3", check, signal.second, sink, progress);
  }

  test::StandIn hyperframes;
  fs::path take = reva::test::sandbox() / "take";
  script::Plan plan = test::undrawn_plan();
  lesson::LessonSource lesson = test::lesson();
  lesson::CheckText check_text = test::check_text();
  script::CheckContext check{lesson, check_text, test::bans};
  Changes none;
  voice::Manifest manifest;
  Kit kit = Kit::required(reva::test::sandbox());
  std::pair<agents::job::StopSender, agents::job::StopReceiver> signal =
      agents::job::StopSignal::make();
  agents::job::Sink sink = [](const agents::job::JobEvent&) {};
  std::vector<std::string> steps;
  assemble::Reporter progress = [this](const std::string& message, auto done, auto total) {
    steps.push_back(fmt::format("{} {}/{}", message, done, total));
  };
};

TEST_F(Sketching, BuildsTheProjectStillsEveryFrameAndSweepsOnlyScratch) {
  files::make_folders(take / "sketch/.shot-f2");
  files::write_whole(take / "sketch/.before-f2.png", "left over");
  files::write_whole(take / "sketch/f9.png", "a frame since cut");

  const auto board = sketched();

  ASSERT_EQ(board.frames.size(), 6u);
  EXPECT_EQ(board.seconds, 21);
  EXPECT_EQ(board.words, "approved");
  EXPECT_EQ(board.frames[2].snapshot, "sketch/f3.png");
  EXPECT_EQ(read(take / "sketch/f3.png"), "still at 8.9\n");
  EXPECT_FALSE(fs::exists(take / "sketch/.shot-f2"));
  EXPECT_FALSE(fs::exists(take / "sketch/.shot-f3"));
  EXPECT_FALSE(fs::exists(take / "sketch/.before-f2.png"));
  EXPECT_TRUE(fs::exists(take / "sketch/f9.png"));
  for (const auto* file : {"project/index.html", "project/frames/f7.html",
                           "project/fonts/jetbrains-mono-latin-ext-wght-normal.woff2"}) {
    EXPECT_TRUE(fs::is_regular_file(take / file)) << file;
  }
  EXPECT_THAT(read(hyperframes.control / "check-args"), HasSubstr("--at="));
  EXPECT_THAT(steps, ElementsAre("Building the frames from Vellacord's templates. 0/6",
                                 "Sketched frame 1 of 6. 1/6", "Sketched frame 2 of 6. 2/6",
                                 "Sketched frame 3 of 6. 3/6", "Sketched frame 4 of 6. 4/6",
                                 "Sketched frame 5 of 6. 5/6", "Sketched frame 6 of 6. 6/6",
                                 "Checking the frames together. 6/6"));
  const auto stored = frames::board(take);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->seconds, 21);
}

TEST_F(Sketching, AFailedSnapshotWritesNoBoard) {
  hyperframes.set("snapshot-fails");
  try {
    sketched();
    ADD_FAILURE() << "the sketch went through";
  } catch (const Failed& failed) {
    EXPECT_THAT(failed.what(), HasSubstr("Chrome couldn't start"));
    EXPECT_EQ(failed.stop, std::nullopt);
  }
  EXPECT_FALSE(frames::board(take));
}

TEST_F(Sketching, AChangeThatFailsOrMakesItsFrameWorseLeavesEverythingAsItWas) {
  hyperframes.errors({{"too tight", 7.0}});
  sketched();
  const auto page = read(take / "project/frames/f3.html");
  const auto still = read(take / "sketch/f3.png");
  const auto board = read(take / "sketch/board.json");
  Changes words;
  words.words["l3"] = "Memory answers hits";

  const auto unchanged = [&] {
    EXPECT_EQ(read(take / "project/frames/f3.html"), page);
    EXPECT_EQ(read(take / "sketch/f3.png"), still);
    EXPECT_EQ(read(take / "sketch/board.json"), board);
    EXPECT_EQ(changes(take), none);
    EXPECT_FALSE(fs::exists(take / "sketch/.before-f3.png"));
  };
  hyperframes.errors({{"too tight", 7.0}, {"text overflows", 8.5}});
  EXPECT_EQ(reva::test::error_of([&] { change(words); }),
            "The frame doesn't hold the change: too tight text overflows");
  unchanged();
  hyperframes.set("check-fails");
  EXPECT_THAT(reva::test::error_of([&] { change(words); }), HasSubstr("the page threw"));
  unchanged();
  hyperframes.clear("check-fails");

  // As many findings as before, one of them elsewhere, hold the change.
  hyperframes.errors({{"still tight", 7.5}, {"elsewhere", 1.0}});
  const auto changed = change(words);
  EXPECT_EQ(changed.changes, words);
  EXPECT_EQ(changed.frames[2].snapshot, "sketch/f3.png");
  EXPECT_EQ(changed.frames[0].snapshot, "sketch/f1.png");
  EXPECT_EQ(changes(take), words);
  EXPECT_THAT(read(take / "project/frames/f3.html"), HasSubstr("Memory answers hits"));
  EXPECT_EQ(frames::board(take)->changes, words);
  EXPECT_FALSE(fs::exists(take / "sketch/.before-f3.png"));
}

TEST_F(Sketching, WithoutABoardBeforeAnyFindingInTheFrameRefusesTheChange) {
  sketched();
  fs::remove(take / "sketch/board.json");
  fs::remove(take / "sketch/f3.png");
  // What an interrupted change left is no still of the frame to put back.
  files::write_whole(take / "sketch/.before-f3.png", "an older still");
  Changes words;
  words.words["l3"] = "Memory answers hits";
  hyperframes.errors({{"too tight", 6.0}});
  EXPECT_EQ(reva::test::error_of([&] { change(words); }),
            "The frame doesn't hold the change: too tight");
  EXPECT_FALSE(fs::exists(take / "sketch/f3.png"));
  EXPECT_FALSE(fs::exists(take / "sketch/.before-f3.png"));
  EXPECT_FALSE(fs::exists(take / "sketch/board.json"));
  EXPECT_EQ(changes(take), none);

  fs::remove(take / "sketch/changes.json");
  EXPECT_EQ(reva::test::error_of([&] {
              change_frame(inputs(words), none, "../f3", check, signal.second, sink, progress);
            }),
            "That frame isn't in the storyboard.");
  EXPECT_FALSE(fs::exists(take / "sketch/changes.json"));
}

}  // namespace
}  // namespace reva::video::frames

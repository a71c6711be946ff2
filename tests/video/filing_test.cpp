/*
 * Checks how a finished take's video and poster are copied onto a lesson's shelf. The fixture lays
 * out a take folder with both files, and each call of `filed` exports it again under the same
 * stem, so a second call meets the names left by the first. The last test only reads a finished
 * record.
 */
#include "video/assemble/filing.hpp"

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "base/files.hpp"
#include "support/sandbox.hpp"

namespace reva::video::assemble {
namespace {

using testing::ElementsAre;

struct Filing : testing::Test {
  Filing() {
    files::make_folders(take / "out");
    files::write_whole(take / "out/final.mp4", "video");
    files::write_whole(take / "out/poster.jpg", "poster");
  }
  Exported filed() { return export_video(take, {shelf, "Caching.recap"}, fresh); }

  fs::path take = reva::test::sandbox() / "take";
  fs::path shelf = reva::test::sandbox() / "lessons/Caching";
  // Falls back to one fixed prefix without checking that this name is free, so a test can block it
  // beforehand.
  FreshPath fresh = [](const fs::path& folder, std::string_view stem, std::string_view extension) {
    const auto plain = folder / fmt::format("{}.{}", stem, extension);
    return fs::exists(plain) ? folder / fmt::format("09-30-00-{}.{}", stem, extension) : plain;
  };
};

TEST_F(Filing, ClaimsAPairOfFreshNamesAndNeverOverwrites) {
  EXPECT_EQ(filed().video, (shelf / "Caching.recap.mp4").string());
  EXPECT_EQ(files::read(shelf / "Caching.recap.jpg"), "poster");
  // Blocks only the poster's second name. The export then adds `-2`, and the video doesn't take
  // the unsuffixed name either, so the pair keeps one stem.
  files::write_whole(shelf / "09-30-00-Caching.recap.jpg", "someone's");
  EXPECT_EQ(filed().poster, (shelf / "09-30-00-Caching.recap-2.jpg").string());
  EXPECT_EQ(files::read(shelf / "09-30-00-Caching.recap.jpg"), "someone's");
  EXPECT_FALSE(fs::exists(shelf / "09-30-00-Caching.recap.mp4"));
}

TEST_F(Filing, LeavesNothingWhenACopyFails) {
  // The video is still there to copy, so an empty shelf shows that no half of the pair stays
  // behind.
  fs::remove(take / "out/poster.jpg");
  EXPECT_THROW(filed(), Refusal);
  EXPECT_TRUE(files::names_in(shelf).empty());
}

TEST(Finished, ReadsWithoutItsExport) {
  const auto record = json::read<Finished>(
      R"({"words":"w","changes":{"templates":{},"words":{}},"seconds":1.5,"video":{"file":"out/final.mp4","quality":"delivery","bytes":1,"seconds":1.5,"workers":1,"elapsed_ms":2},"poster":"out/poster.jpg","finished_at":"t","elapsed_ms":3})");
  EXPECT_FALSE(record.exported);
  EXPECT_FALSE(record.export_error);
  EXPECT_FALSE(record.video.summary);
  EXPECT_EQ(record.video.quality, hyperframes::Quality::Delivery);
}

}  // namespace
}  // namespace reva::video::assemble

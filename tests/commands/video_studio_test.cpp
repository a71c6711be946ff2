/*
 * Checks a video studio built on a desk that runs without a screen: where it unpacks its template
 * kit, what it says when that or its toolchain fails, and which folder a finished video goes to.
 * Success and failure come back as alternatives of one variant, so std::get also asserts which of
 * the two was returned.
 */
#include <gmock/gmock.h>

#include "app/setup.hpp"
#include "base/files.hpp"
#include "commands/export_folders.hpp"
#include "commands/video_flow.hpp"
#include "support/events.hpp"
#include "support/headless_desktop.hpp"
#include "support/sandbox.hpp"

namespace reva::commands {
namespace {

using testing::StartsWith;

class VideoStudio : public testing::Test {
 protected:
  test::RecordedEvents events;
  test::HeadlessDesktop desktop{events};
  std::unique_ptr<AppState> state = app::setup({.debug_day = true}, desktop);
};

TEST_F(VideoStudio, WritesOutTheKitThatItsProgramCarriesIntoTheDesksDataFolder) {
  const DeskStudio studio{*state};
  const auto kit = std::get<video::frames::Kit>(studio.kit());
  EXPECT_EQ(kit.dir.parent_path(), state->data_dir / "video-templates");
  EXPECT_EQ(files::read(kit.dir / "frame.css"),
            files::read(test::build_folder() / "resources/video-templates/frame.css"));
  EXPECT_THAT(std::get<std::string>(studio.toolchain()),
              StartsWith("The video tools aren't ready: "));

  // An empty plain file now holds the name the kit's folder needs, so no directory can be made
  // beneath it and kit() has to return its message.
  files::remove(state->data_dir / "video-templates");
  files::write_whole(state->data_dir / "video-templates", "");
  EXPECT_THAT(std::get<std::string>(studio.kit()),
              StartsWith("Vellacord's video templates couldn't be written to "));
}

TEST_F(VideoStudio, FilesAFinishedVideoWithTheClassesLessons) {
  const DeskStudio studio{*state};
  EXPECT_EQ(studio.shelf("Systems / Design"), portability::export_directory(*state) / "lessons" /
                                                  portability::class_folder("Systems / Design"));
}

}  // namespace
}  // namespace reva::commands

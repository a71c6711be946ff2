#include <gmock/gmock.h>

#include "app/setup.hpp"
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

TEST_F(VideoStudio, FindsTheKitOnlyBesideTheProgram) {
  const DeskStudio installed{*state, test::build_folder() / "resources"};
  EXPECT_TRUE(std::holds_alternative<video::frames::Kit>(installed.kit()));

  const DeskStudio unresolved{*state, std::nullopt};
  EXPECT_EQ(std::get<std::string>(unresolved.kit()),
            "Vellacord's video templates are missing from this install. Reinstall the desk.");
  EXPECT_THAT(std::get<std::string>(unresolved.toolchain()),
              StartsWith("The video tools aren't ready: "));
}

TEST_F(VideoStudio, FilesAFinishedVideoWithTheClassesLessons) {
  const DeskStudio studio{*state, std::nullopt};
  EXPECT_EQ(studio.shelf("Systems / Design"), portability::export_directory(*state) / "lessons" /
                                                  portability::class_folder("Systems / Design"));
}

}  // namespace
}  // namespace reva::commands

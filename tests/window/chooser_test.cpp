#include <thread>

#include <gmock/gmock.h>

#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

/// Opens the tab of Settings where a profile is exported and imported.
void open_your_data(WindowDesk& desk) {
  desk.evaluate(R"js(
    const find = (selector, text) => [...document.querySelectorAll(selector)]
      .find((each) => each.textContent.includes(text));
    for (;;) {
      const settings = find('nav button', 'Settings');
      if (settings) { settings.click(); break; }
      await new Promise((done) => setTimeout(done, 50));
    }
    for (;;) {
      const tab = find('[role="tab"]', 'Your data');
      if (tab) { tab.click(); break; }
      await new Promise((done) => setTimeout(done, 50));
    }
  )js");
}

TEST(Chooser, ChoosingAProfileBeginsWhereTheDesksExportsAre) {
  fs::path archive;
  {
    Desk unseen;
    unseen.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
    archive = unseen.call("export_profile")["path"].get<std::string>();
    unseen.quit();
  }
  const Screen screen;
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  open_your_data(desk);
  press(screen, desk, "Choose a file");

  // Only a chooser that stands in the exports folder finds the archive by its bare name.
  ASSERT_TRUE(eventually([] {
    return !run_tool("sh", {"-c", "xdotool search --onlyvisible --name 'Choose a file' || true"})
                .empty();
  }));
  std::this_thread::sleep_for(500ms);
  run_tool("xdotool", {"type", "--delay", "20", archive.filename().string()});
  // The chooser completes the name as it is typed, and takes the Return only after that.
  std::this_thread::sleep_for(700ms);
  screen.press("Return");
  const Json asked = desk.evaluate(R"js(
    for (let tries = 0; tries < 200; ++tries) {
      if (document.body.textContent.includes('Replace this profile with the archive?')) return true;
      await new Promise((done) => setTimeout(done, 50));
    }
    return false;
  )js");
  EXPECT_EQ(asked, true) << desk.log();
}

// A pipe chosen in the place of an archive would have the page wait for ever to read it: the
// chooser says so over itself, and stays open for another choice.
TEST(Chooser, APipeChosenAsAnArchiveIsRefusedInWordsAndTheChooserStays) {
  fs::path exports;
  {
    Desk unseen;
    unseen.call("complete_setup", {{"input", {{"escape_phrase", escape_phrase}}}});
    exports = fs::path{unseen.call("export_profile")["path"].get<std::string>()}.parent_path();
    unseen.quit();
  }
  const PipeLetGo pipe{exports / "piped.json"};
  const Screen screen;
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  open_your_data(desk);
  press(screen, desk, "Choose a file");
  const auto visible = [](const std::string& name) {
    return !run_tool("sh", {"-c", "xdotool search --onlyvisible --name '" + name + "' || true"})
                .empty();
  };
  ASSERT_TRUE(eventually([&] { return visible("Choose a file"); }));
  std::this_thread::sleep_for(500ms);
  run_tool("xdotool", {"type", "--delay", "20", "piped.json"});
  std::this_thread::sleep_for(700ms);
  screen.press("Return");

  EXPECT_TRUE(eventually([&] { return visible("Not a file"); }, 10s)) << desk.log();
  EXPECT_TRUE(visible("Choose a file"));
  const Json asked = desk.evaluate(R"js(
    await new Promise((done) => setTimeout(done, 1000));
    return document.body.textContent.includes('Replace this profile with the archive?');
  )js");
  EXPECT_EQ(asked, false);
}

}  // namespace
}  // namespace reva::test

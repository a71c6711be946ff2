/*
 * Takes the desk through its life as a process: start, hiding, a second start, the ways to quit,
 * restarts with what the page had stored, and an update that replaces the program. The tests act
 * from outside, with clicks, keys and signals on the screen, and from inside, with scripts that
 * WindowDesk runs in the page. What has to outlast a process lies in the sandbox's home and data
 * folders, so a test can prepare it with a Desk before the window opens, or stop and start the
 * same WindowDesk. Windows, focus and logs change in their own time, hence the waiting conditions
 * before each step that depends on them.
 */
#include <gmock/gmock.h>

#include "base/product.hpp"
#include "platform/folders.hpp"
#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/own_class.hpp"
#include "support/publisher.hpp"
#include "support/sandbox.hpp"
#include "support/tutor.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using testing::HasSubstr;

// The screen belongs to the fixture, so it exists before a test makes its desk and is destroyed
// after it.
class Life : public testing::Test {
 protected:
  const Screen screen;
};

TEST_F(Life, TheShippedProgramOpensHidesAndComesBack) {
  // A child process takes over the environment as it starts, so this has to come before the
  // Service. The test reads the log lines about the windows from the program's output.
  set_env("VELLACORD_LOG", "info");
  const process::Command program{build_folder() / "vellacord-desk"};
  const Service desk{program};
  ASSERT_TRUE(screen.comes_to_show({"main"})) << desk.output();
  // The main window is made unseen while the splash screen is up. These lines are read only after
  // the main window has come to show, so both have been written by then.
  EXPECT_THAT(desk.output(), HasSubstr("window main: visible=false"));
  EXPECT_THAT(desk.output(), HasSubstr("window splashscreen: visible=true, size=520x340"));
  // A fresh data folder is the learner's alone from the start, with nothing to narrow.
  EXPECT_EQ(fs::status(platform::data_folder()).permissions(), files::owner_only_folder);
  EXPECT_THAT(desk.output(), testing::Not(HasSubstr("narrowed the data folder")));
  EXPECT_EQ(screen.frame("main").width, 1100);
  EXPECT_EQ(screen.frame("main").height, 760);
  // The window manager's hints are polled because they are not bound to be set at the moment the
  // window appears.
  EXPECT_TRUE(eventually([&] {
    return screen.property("main", "WM_NORMAL_HINTS").contains("minimum size: 640 by 540");
  }));

  screen.close("main");
  // An empty list waits until no window shows. The program itself goes on running, which the
  // second start relies on.
  ASSERT_TRUE(screen.comes_to_show({}));

  // The second process has to end with 0 by itself while the first one brings its window back and
  // gives it the keyboard.
  const process::Child second{program, {}};
  EXPECT_EQ(second.wait_for(std::chrono::minutes{1}), 0);
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  EXPECT_TRUE(eventually([&] { return screen.focused() == "main"; }));

  // Button 3 opens the tray's menu, where a plain click opens the panel. The menu is left open on
  // purpose for the signal that follows: the program has to end in order from that state too.
  screen.click_tray(3);
  ASSERT_TRUE(eventually([&] { return screen.menu_is_open(); }));
  // Ctrl+C in a terminal reaches the web view's processes as well.
  desk.child().signal_group(SIGINT);
  EXPECT_EQ(desk.child().wait_for(std::chrono::minutes{1}), 0) << desk.output();
}

TEST_F(Life, LocalStorageSurvivesARestart) {
  WindowDesk desk;
  desk.evaluate("localStorage.setItem('draft', 'Grüße 😀')");
  // The next start reads what this process left on the disk, so it has to have ended in order
  // before the desk starts again.
  ASSERT_EQ(desk.stop(), 0);
  desk.start();
  EXPECT_EQ(desk.evaluate("return localStorage.getItem('draft')"), "Grüße 😀");
}

// The first run shows where a fresh desk keeps its storage. The same storage is then put where an
// earlier desk had it, and the next start has to bring it back with its contents.
TEST_F(Life, ThePagesStorageLiesInTheDataFolderAndAnEarlierDesksMovesThere) {
  const auto web = platform::data_folder() / "web";
  const auto earlier = home() / ".local/share/vellacord-desk";
  const auto earlier_cache = home() / ".cache/vellacord-desk";
  WindowDesk desk;
  desk.evaluate("localStorage.setItem('draft', 'Grüße')");
  ASSERT_EQ(desk.stop(), 0);
  EXPECT_TRUE(fs::is_directory(web));
  EXPECT_TRUE(fs::is_directory(home() / ".cache" / product::identifier));
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_FALSE(fs::exists(earlier_cache));

  // As an earlier desk left it: the engine's own place, and a cache beside it.
  fs::rename(web, earlier);
  // An empty folder is enough, since the test only asks that it is gone after the next start.
  files::make_folders(earlier_cache);
  desk.start();
  // The text proves that the moved storage is in use; a new, empty one in the right place would
  // pass the folder checks but not this one.
  EXPECT_EQ(desk.evaluate("return localStorage.getItem('draft')"), "Grüße");
  ASSERT_EQ(desk.stop(), 0);
  EXPECT_TRUE(fs::is_directory(web));
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_FALSE(fs::exists(earlier_cache));
}

TEST_F(Life, TheMenuBarItemOpensItsPanelAndItsMenu) {
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  screen.click_tray();
  ASSERT_TRUE(screen.comes_to_show({"main", "tray"}));
  EXPECT_EQ(desk.evaluate("return location.pathname", "tray"), "/tray");
  // The panel's right edge keeps 8 pixels from the screen's right edge, and its bottom lies 4
  // above the tray: with a tray that began at y = 740, the panel would have to end at 736. The
  // frame is polled, since the panel may show before it has its final place.
  EXPECT_TRUE(eventually([&] {
    const auto panel = screen.frame("tray");
    return panel.width == 380 && panel.right() == Screen::bounds.right() - 8 &&
           panel.bottom() == Screen::tray.y - 4;
  }));

  // A key goes to the window that has the focus, so Escape must wait until the panel has it.
  ASSERT_TRUE(eventually([&] { return screen.focused() == "tray"; }));
  // The panel's page has drawn once its head says how the desk stands.
  ASSERT_TRUE(eventually([&] {
    return desk.evaluate("return document.querySelector('h1')?.textContent ?? ''", "tray") != "";
  }));
  screen.press("Escape");
  ASSERT_TRUE(screen.comes_to_show({"main"}));

  // The second way to close the panel is a click elsewhere. It waits for the focus again, so that
  // the click has a focus to take away.
  screen.click_tray();
  ASSERT_TRUE(eventually([&] { return screen.focused() == "tray"; }));
  const auto main = screen.frame("main");
  // Two pixels inside the main window's top left corner, far from the panel at the bottom right.
  screen.click(main.x + 2, main.y + 2);
  ASSERT_TRUE(screen.comes_to_show({"main"}));

  screen.click_tray(3);
  ASSERT_TRUE(eventually([&] { return screen.menu_is_open(); }));
  // End moves to the last entry and Return chooses it, so this holds only while quitting is the
  // last entry of the menu.
  screen.press("End");
  screen.press("Return");
  EXPECT_EQ(desk.wait_for_exit(), 0);
}

/// Opens the panel and clicks its Quit where the learner sees the button first, before the panel
/// has settled.
void quit_from_the_panel(const Screen& screen, WindowDesk& desk) {
  screen.click_tray();
  ASSERT_TRUE(screen.comes_to_show({"main", "tray"}));
  // Looks every 20 ms for a button that exists and can be pressed, and returns its centre in the
  // page's own coordinates. The loop has no limit of its own.
  const Json quit = desk.evaluate(R"js(
    for (;;) {
      const button = document.querySelector('button[aria-label="Quit Vellacord Reva"]');
      if (button && !button.disabled) {
        const { x, y, width, height } = button.getBoundingClientRect();
        return { x: x + width / 2, y: y + height / 2 };
      }
      await new Promise((done) => setTimeout(done, 20));
    }
  )js",
                                  "tray");
  // The page's coordinates count from the panel's corner, so the frame's origin is added: a panel
  // at x = 880 and a centre at 350.5 give a click at 1230, the fraction being dropped.
  const auto panel = screen.frame("tray");
  screen.click(panel.x + quit["x"].get<int>(), panel.y + quit["y"].get<int>());
}

TEST_F(Life, ThePanelQuitsAtTheFirstClickOnQuitAsItComes) {
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  quit_from_the_panel(screen, desk);
  EXPECT_EQ(desk.wait_for_exit(), 0);
}

// The tutor drafting a class, asked from the page, does not keep a quit from the panel waiting.
TEST_F(Life, QuittingFromThePanelStopsTheTutorThatDraftsAClass) {
  using namespace std::chrono_literals;
  Tutor tutor;
  std::string id;
  {
    // The setup and the class are made in a block that ends before the window opens, and only the
    // class's id is kept.
    Desk unseen;
    unseen.call("complete_setup", {{"input", {{"escape_phrase", std::string(40, 'x')}}}});
    id = unseen
             .call("create_custom_course",
                   {{"brief", json::to_value(rust_brief())}, {"origin", "manual"}})["id"]
             .get<std::string>();
  }
  // Held before the page asks, so the draft is still under way when Quit is clicked.
  tutor.hold("course-draft");
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  // Set off without waiting for an answer; waiting for the held draft would keep the test from
  // ever reaching the panel.
  desk.set_off(
      fmt::format("desk.invoke('draft_custom_course', {})", json::write(Json{{"id", id}})));
  // The quit means something only once the tutor has really been asked.
  ASSERT_TRUE(eventually([&] { return tutor.calls().size() == 1; }));

  // The clock starts before the panel is opened, so the five seconds cover opening it and finding
  // the button as well as the exit.
  const auto pressed = std::chrono::steady_clock::now();
  quit_from_the_panel(screen, desk);
  EXPECT_EQ(desk.wait_for_exit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 5s) << "the quit waited for the tutor";
}

// A practice's answers are sent a moment after the last keystroke; a quit from the panel at once
// ends the page first, and the page made at the next start shows and sends them.
TEST_F(Life, APracticesAnswersTypedJustBeforeAQuitFromThePanelComeBack) {
  const Tutor tutor;
  {
    Desk unseen;
    join_class(unseen, "system-design", "advisory");
    unseen.quit();
  }
  WindowDesk desk;
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  const auto lesson = desk.call("start_classroom_session", {{"subjectId", "system-design"}});
  const Json owner{{"studySessionId", lesson.at("lesson").at("session_id")}};
  // Put in front of two scripts, before and after the restart. It presses Resume, waits for the
  // input under the evidence question and leaves it in `field` for the code that is appended.
  const std::string answer_field = R"js(
    const until = async (find) => {
      for (;;) {
        const found = find();
        if (found) return found;
        await new Promise((done) => setTimeout(done, 50));
      }
    };
    const resume = () =>
      [...document.querySelectorAll('button')].find((each) => each.textContent.trim() === 'Resume');
    (await until(resume)).click();
    const field = await until(() =>
      [...document.querySelectorAll('label')].find((each) =>
        each.textContent.includes('What proves it works?'))?.querySelector('input'));
  )js";
  // Setting a value from a script raises no event, so the input event is sent by hand; it bubbles
  // to reach listeners further up as well.
  desk.evaluate(answer_field + R"js(
    field.value = 'The trace';
    field.dispatchEvent(new Event('input', { bubbles: true }));
    return true;
  )js");
  quit_from_the_panel(screen, desk);
  EXPECT_EQ(desk.wait_for_exit(), 0);
  // Read after the exit and before the next start: the answer had not reached the exercise. What
  // shows up later must therefore come from what the page itself had kept.
  EXPECT_THAT(Desk{}.call("get_exercise", owner)["reflection"].get<std::string>(),
              testing::Not(HasSubstr("The trace")));

  desk.start();
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  EXPECT_EQ(desk.evaluate(answer_field + "return field.value;"), "The trace");
  // Nothing is typed after the restart, so the page has to send the answer it brought back on its
  // own.
  EXPECT_TRUE(eventually([&] {
    return desk.call("get_exercise", owner)["reflection"].get<std::string>().starts_with(
        "Evidence: The trace\n");
  }));
}

TEST_F(Life, AKeyGoesIntoTheKeyringAndNowhereElse) {
  const Keyring keyring;
  const std::string key = "sk-0f3a9c17e5b24d68";
  WindowDesk desk;
  desk.call("set_deepseek_api_key", {{"key", key}});
  EXPECT_EQ(keyring.find("deepseek_api_key"), key);
  // The desk is stopped first, so that the search below also covers whatever it writes on its way
  // out.
  ASSERT_EQ(desk.stop(), 0);

  // The logs of the desk, the bus and the keyring lie in the sandbox too.
  for (const auto& entry : fs::recursive_directory_iterator{sandbox()}) {
    // Symbolic links could lead out of the sandbox, and reading a pipe or a socket could block, so
    // only plain files are searched.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    EXPECT_FALSE(files::try_read(entry.path()).value_or("").contains(key)) << entry.path();
  }
}

TEST_F(Life, OnlyASignedUpdateIsInstalledAndThenTheDeskRestarts) {
  Publisher publisher;
  WindowDesk desk{{"--debug-day"}};
  const auto running = files::read(WindowDesk::program());
  // Bytes after the end of an executable do not keep it from running, so this is a program that
  // works like the present one and still differs from it.
  const auto newer = running + "newer";
  publisher.publish("9.0.0", newer);

  // The release was published for `newer`. Exchanging the download afterwards leaves a file that
  // its signature does not cover.
  publisher.download.replace(running + "other");
  EXPECT_EQ(error_of([&] { desk.call("install_update"); }),
            "the update's signature does not match");
  // Compared inside EXPECT_TRUE, which keeps two whole programs out of the failure message.
  EXPECT_TRUE(files::read(WindowDesk::program()) == running);

  publisher.download.replace(newer);
  // The desk that was asked is replaced by the restart, so the test does not wait for its answer.
  desk.set_off("await desk.invoke('install_update')");
  // This link leads to the program the process is running, whatever lies at its path by now. The
  // process id is read once, so the restart has to keep it.
  const auto image = fmt::format("/proc/{}/exe", desk.pid());
  ASSERT_TRUE(eventually([&] { return files::try_read(image) == newer; }, std::chrono::minutes{2}));
  EXPECT_EQ(desk.call("get_update_status").at("installing"), false);
  EXPECT_TRUE(screen.comes_to_show({"main"}));
}

}  // namespace
}  // namespace reva::test

/*
 * Checks when the hidden main window gives up its page, what keeps the page alive, and what brings
 * a new one. The fixture cuts the time a hidden page is kept to 1 ms, so closing the window is
 * enough unless something holds the page. A kept page is told from a new one by the count of log
 * lines, by the number of web processes, or by `window.earlier`, a mark that lives only in the
 * page's memory. Starting the program a second time shows the running desk's window and exits with
 * 0.
 */
#include <thread>

#include <gmock/gmock.h>

#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/speaker.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

/// The web engine's page processes that the desk has running.
std::size_t page_processes(pid_t desk) {
  // The kernel keeps the first 15 bytes of a process's name, and the state before its parent.
  constexpr std::string_view name = "(WebKitWebProces) ";
  std::size_t found = 0;
  for (const auto& entry : fs::directory_iterator{"/proc"}) {
    // Not every entry of /proc is a process, and a process can end during the walk; an unreadable
    // stat counts as empty text and matches nothing.
    const auto stat = files::try_read(entry.path() / "stat").value_or("");
    const auto at = stat.find(name);
    // In `77 (WebKitWebProces) S 123 ...` the name with its closing space is 18 characters, and 2
    // more skip the state `S` and its space, which leaves `123 ...`. The space after the formatted
    // id keeps desk 12 from matching parent 123.
    if (at != std::string::npos &&
        stat.substr(at + name.size() + 2).starts_with(fmt::format("{} ", desk))) {
      ++found;
    }
  }
  return found;
}

/// How many times the main window has let its page go.
std::size_t pages_let_go(const WindowDesk& desk) {
  // The log covers the desk's whole run, so a single count says little: callers compare it with
  // one taken earlier.
  constexpr std::string_view said = "window main: let its page go";
  const std::string log = desk.log();
  std::size_t found = 0;
  for (auto at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++found;
  return found;
}

/// Picks the runner of the tutor picker that the page shows.
void choose_runner(WindowDesk& desk, std::string_view runner) {
  // The script is a format pattern, so its own braces are doubled, and the runner goes in as a
  // JSON string, which is also a valid script literal. The field must be enabled before it is
  // clicked; after some 400 tries of 50 ms, about 20 seconds, the script throws with the page's
  // text.
  desk.evaluate(fmt::format(R"js(
    const later = () => new Promise((done) => setTimeout(done, 50));
    const runnerField = () => [...document.querySelectorAll('[role="combobox"]')].find(
      (each) => each.labels[0]?.textContent.trim() === 'Runner' && !each.disabled);
    for (let tries = 0; !runnerField(); ++tries) {{
      if (tries > 400) throw new Error(`no runner field in: ${{document.body.innerText}}`);
      await later();
    }}
    runnerField().click();
    for (;;) {{
      const option = [...document.querySelectorAll('[role="option"]')].find(
        (each) => each.textContent.trim().startsWith({}));
      if (option) return option.click();
      await later();
    }}
  )js",
                            json::write(runner)));
}

/// Whether the page shows this text.
bool shows(WindowDesk& desk, std::string_view text) {
  // innerText leaves out what is not rendered, so text in a view that is kept but hidden does not
  // count.
  return desk.evaluate("return document.body.innerText").get<std::string>().contains(text);
}

/// The main window, left closed, lets its page go at once.
class Hidden : public testing::Test {
 protected:
  Hidden() {
    // Set before a test starts its window desk, which takes over this environment.
    set_env("VELLACORD_PAGE_KEPT_HIDDEN_MS", "1");
    Desk unseen;
    join_class(unseen, "german", "advisory");
  }

  void close_until_let_go(WindowDesk& desk) const {
    // Counted before the close, so that a page let go earlier in the test cannot satisfy the wait.
    const auto let_go = pages_let_go(desk);
    screen.close("main");
    ASSERT_TRUE(screen.comes_to_show({}));
    ASSERT_TRUE(eventually([&] { return pages_let_go(desk) > let_go; })) << desk.log();
  }

  // The fixture holds no window desk: each test starts its own with the arguments it needs, and
  // that desk is gone before the screen and speaker are.
  const Screen screen;
  const Speaker speaker;
};

TEST_F(Hidden, TheWindowComesBackWithANewPageOnTheScreenItWasLeftOn) {
  WindowDesk desk{{"--debug-day"}};
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  press(screen, desk, "Progress");
  ASSERT_TRUE(eventually([&] { return desk.evaluate("return location.hash") == "#progress"; }));
  desk.evaluate("window.earlier = true");
  // Counted while the page is alive: letting it go must end exactly one process, and the new page
  // must bring the number back.
  const auto processes = page_processes(desk.pid());

  close_until_let_go(desk);
  EXPECT_TRUE(eventually([&] { return page_processes(desk.pid()) == processes - 1; }));

  const process::Command program{WindowDesk::program()};
  const process::Child second{program, {}};
  EXPECT_EQ(second.wait_for(1min), 0);
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  // The missing mark proves that the page is new, and the heading below that it opened on the
  // screen that was left.
  EXPECT_EQ(desk.evaluate("return window.earlier ?? false"), false);
  EXPECT_TRUE(eventually([&] {
    return desk.evaluate("return document.querySelector('h1')?.textContent ?? ''") == "Progress";
  })) << desk.evaluate("return document.body.innerText");
  EXPECT_EQ(page_processes(desk.pid()), processes);
  // What the page reports of its own failures shows in its error line.
  EXPECT_THAT(desk.evaluate("return document.body.innerText").get<std::string>(),
              testing::Not(testing::HasSubstr("Something broke")));
}

TEST_F(Hidden, APageWithAStudyTimeBeingTypedIsKeptUntilItIsDone) {
  WindowDesk desk{{"--debug-day"}};
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  press(screen, desk, "02 Classes");
  press(screen, desk, "German");
  // The tab that counts the class's one study time.
  press(screen, desk, "Schedule 1");
  press(screen, desk, "Add study time");
  // The form's heading stands for the open form. It is asked for again after the window returns,
  // to show that the form survived with its page.
  const auto typing = [&] {
    return desk.evaluate(
               "return [...document.querySelectorAll('h4')].some((heading) => "
               "heading.textContent === 'New study time')") == true;
  };
  ASSERT_TRUE(eventually(typing)) << desk.evaluate("return document.body.innerText");
  desk.evaluate("window.earlier = true");

  screen.close("main");
  ASSERT_TRUE(screen.comes_to_show({}));
  // Long past the moment the page would otherwise have gone.
  std::this_thread::sleep_for(2s);
  EXPECT_FALSE(desk.log().contains("window main: let its page go")) << desk.log();
  // A second start shows the desk that runs.
  const process::Command program{WindowDesk::program()};
  const process::Child second{program, {}};
  EXPECT_EQ(second.wait_for(1min), 0);
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  EXPECT_EQ(desk.evaluate("return window.earlier ?? false"), true);
  EXPECT_TRUE(typing());

  // Once it is cancelled, nothing holds the page.
  press(screen, desk, "Cancel");
  // Awaited before the close, so the page has taken in the cancel by the time it is hidden.
  EXPECT_TRUE(eventually([&] { return desk.evaluate("return location.hash") == "#classes"; }));
  close_until_let_go(desk);
}

TEST_F(Hidden, APageWithAChangeNotSavedOrAppliedIsKeptUntilItIsPutBack) {
  WindowDesk desk{{"--debug-day"}};
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  const process::Command program{WindowDesk::program()};
  // Hidden long past the moment it would otherwise have gone, the page is still the one left.
  const auto kept_while_hidden = [&] {
    // Count and mark are taken afresh on each call, since the page is replaced between the calls
    // below. Two seconds hidden is far beyond the 1 ms limit, so an unchanged count means that the
    // page was held.
    const auto let_go = pages_let_go(desk);
    desk.evaluate("window.earlier = true");
    screen.close("main");
    ASSERT_TRUE(screen.comes_to_show({}));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(pages_let_go(desk), let_go) << desk.log();
    const process::Child second{program, {}};
    EXPECT_EQ(second.wait_for(1min), 0);
    ASSERT_TRUE(screen.comes_to_show({"main"}));
    EXPECT_EQ(desk.evaluate("return window.earlier ?? false"), true);
  };

  press(screen, desk, "02 Classes");
  press(screen, desk, "German");
  // Each class seen keeps its view, hidden, with tabs of the same names.
  desk.evaluate(R"js(
    for (;;) {
      const tab = document.getElementById('class-german-tab-settings');
      if (tab) return tab.click();
      await new Promise((done) => setTimeout(done, 50));
    }
  )js");
  choose_runner(desk, "Codex");
  ASSERT_TRUE(eventually([&] { return shows(desk, "Unsaved changes"); }))
      << desk.evaluate("return document.body.innerText");
  kept_while_hidden();
  EXPECT_TRUE(shows(desk, "Unsaved changes"));
  press(screen, desk, "Reset");
  EXPECT_TRUE(eventually([&] { return desk.evaluate("return location.hash") == "#classes"; }));
  close_until_let_go(desk);

  // The page has just been let go, so this start brings up a new one, and the next kind of change
  // begins without traces of the last.
  const process::Child again{program, {}};
  EXPECT_EQ(again.wait_for(1min), 0);
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  press(screen, desk, "05 Settings");
  press(screen, desk, "Tutor");
  choose_runner(desk, "Codex");
  ASSERT_TRUE(eventually([&] { return shows(desk, "selection not applied yet"); }))
      << desk.evaluate("return document.body.innerText");
  kept_while_hidden();
  // Choosing the earlier runner again undoes the selection without applying it, and that alone
  // must free the page.
  choose_runner(desk, "Claude Code");
  EXPECT_TRUE(eventually([&] { return desk.evaluate("return location.hash") == "#settings"; }));
  close_until_let_go(desk);

  // The month's video budget, typed and not saved, is kept as typed; typed back, it holds nothing.
  const auto budget = [&](std::string_view typed) {
    // Setting a field's value from a script fires no event, so the input event is sent by hand for
    // the page to notice the typing.
    return desk.evaluate(fmt::format(R"js(
      for (;;) {{
        const field = document.getElementById('video-budget');
        if (field) {{
          field.value = {};
          field.dispatchEvent(new Event('input', {{ bubbles: true }}));
          return field.value;
        }}
        await new Promise((done) => setTimeout(done, 50));
      }}
    )js",
                                     json::write(typed)));
  };
  const process::Child shown{program, {}};
  EXPECT_EQ(shown.wait_for(1min), 0);
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  press(screen, desk, "Usage");
  budget("2005");
  ASSERT_TRUE(eventually([&] { return shows(desk, "video settings not saved yet"); }))
      << desk.evaluate("return document.body.innerText");
  kept_while_hidden();
  EXPECT_EQ(desk.evaluate("return document.getElementById('video-budget').value"), "2005");
  budget("200");
  EXPECT_TRUE(eventually([&] { return desk.evaluate("return location.hash") == "#settings"; }));
  close_until_let_go(desk);
}

TEST_F(Hidden, ALessonStartedFromTheTrayWhileThePageIsMadeAnewStarts) {
  WindowDesk desk{{"--triggered"}};
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  // The alarm comes up some time after the start, so it is awaited; its occurrence id is needed
  // later to start that very lesson.
  ASSERT_TRUE(eventually([&] { return !desk.call("get_app_state").at("alarm").is_null(); }, 2min));
  const Json alarm = desk.call("get_app_state").at("alarm");
  close_until_let_go(desk);

  screen.click_tray();
  ASSERT_TRUE(screen.comes_to_show({"tray"}));
  // Sent through the tray's page, because the main window has no page at this point.
  desk.call("start_from_tray", {{"occurrenceId", alarm.at("occurrence_id")}}, "tray");
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  const auto in_lesson = [&] {
    return desk.evaluate(
               "return !!document.querySelector('[aria-label=\"Session evidence status\"]')") ==
           true;
  };
  EXPECT_TRUE(eventually(in_lesson, 1min)) << desk.evaluate("return document.body.innerText");
  // The new page opens in the lesson with an empty hash, not on a named screen.
  EXPECT_EQ(desk.evaluate("return location.hash"), "");
  EXPECT_TRUE(desk.call("get_app_state").at("alarm").is_null());
}

TEST_F(Hidden, ARingingAlarmBringsBackANewPageThatShowsIt) {
  WindowDesk desk{{"--triggered"}};
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  ASSERT_TRUE(eventually([&] { return !desk.call("get_app_state").at("alarm").is_null(); }, 2min));
  close_until_let_go(desk);

  // The alarm asks for the window every few rounds of its sound.
  ASSERT_TRUE(screen.comes_to_show({"main"}));
  // Nothing in the test reopens the window, so the alarm must have done it. The body may not exist
  // yet in a page still loading, which then reads as empty text.
  EXPECT_TRUE(eventually(
      [&] {
        return desk.evaluate("return document.body?.innerText ?? ''")
            .get<std::string>()
            .contains("STUDY ALARM");
      },
      1min));
  EXPECT_TRUE(desk.log().contains("window main: making its page anew"));
}

}  // namespace
}  // namespace reva::test

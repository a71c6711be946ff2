/*
 * Checks, on a real screen, that a strict lesson holds the machine until one of its ways out is
 * taken, and that a due lesson rings. The Locked fixture prepares the lesson through a desk
 * without a window and quits it before the window desk starts. Tests go from expect_locked through
 * a release to expect_free, and resume locks again for the next way out. What holds is read from
 * outside the desk, from window properties, the focus and the speaker, and is polled because these
 * change in their own time.
 */
#include "support/focus.hpp"

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "base/lists.hpp"
#include "storage/sqlite.hpp"
#include "support/sandbox.hpp"
#include "support/skipping_clock.hpp"
#include "support/speaker.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "window/screen.hpp"
#include "window/window_desk.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr auto course = "system-design";
constexpr auto shortcut = "ctrl+alt+shift+u";
/// The window manager takes this for itself, unless the keyboard is held.
constexpr auto next_workspace = "ctrl+alt+Right";
constexpr auto patience = 120s;

/// A strict class, on a screen of two displays.
class Locked : public testing::Test {
 protected:
  Locked() {
    Desk unseen;
    join_class(unseen, course, "strict");
    const Json lesson = start_lesson(unseen, course);
    answered_check = answer_check(unseen, lesson, 5);
    unseen.quit();
    desk.emplace();
  }

  // The label is looked up first, so a frame is asked only of a window that is shown.
  bool fills(std::string_view label, platform::Rect display) const {
    return lists::contains(screen.shown(), label) && screen.frame(label) == display;
  }

  // 4294967295 is 0xFFFFFFFF, the value that puts a window on every desktop.
  bool is_on_every_workspace() const {
    return screen.property("main", "_NET_WM_DESKTOP").contains("4294967295");
  }

  bool comes_to_have_focus(std::string_view label) const {
    return eventually([&] { return screen.focused() == label; }, patience);
  }

  // A missing cover throws instead of being recorded, so the test ends even when the check runs
  // inside resume().
  void expect_locked() const {
    const auto covered = [&] {
      return fills("main", Screen::left) && fills("blanker-1", Screen::right);
    };
    if (!eventually(covered, patience)) throw Refusal("the displays are not covered");
    EXPECT_TRUE(speaker.comes_to_be_muted(true));
    EXPECT_TRUE(comes_to_have_focus("main"));
  }

  void expect_free(std::vector<std::string> windows = {"main"}) const {
    EXPECT_TRUE(screen.comes_to_show(std::move(windows)));
    EXPECT_TRUE(eventually([&] {
      const auto state = screen.property("main", "_NET_WM_STATE");
      return !state.contains("FULLSCREEN") && !state.contains("ABOVE") && !is_on_every_workspace();
    }));
    EXPECT_TRUE(speaker.comes_to_be_muted(false));
  }

  // Waits for the lock, so that a following expect_free() cannot pass on the state from before it.
  void resume() {
    desk->call("resume_classroom_session", {{"subjectId", course}});
    expect_locked();
  }

  void enter(const std::string& line) const {
    run_tool("xdotool", {"type", line});
    screen.press("Return");
  }

  /// Enters a line on the real keyboard, and waits for the console to show `answer`.
  std::string type(const std::string& line, std::string_view answer) {
    // `shown` keeps the last text read, both for the failure message and for the caller to pick
    // from. The answer may stand anywhere in the console, so one that was there before the line
    // was entered matches at once.
    enter(line);
    std::string shown;
    const auto answered = [&] {
      shown =
          desk->evaluate("return document.body?.innerText ?? ''", "recovery").get<std::string>();
      return shown.contains(answer);
    };
    EXPECT_TRUE(eventually(answered, patience)) << shown;
    return shown;
  }

  const Screen screen{Screen::Displays::Two};
  const Tutor tutor;
  const Speaker speaker;
  Json answered_check;
  // Optional because it may start only after the constructor has stored the lesson. Declared last,
  // it is destroyed first, while the screen, tutor and speaker still exist.
  std::optional<WindowDesk> desk;
};

TEST_F(Locked, AStrictLessonHoldsTheMachineEvenAfterTheDeskIsKilled) {
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "after the kill" : "before the kill");
    if (killed) {
      desk->stop(SIGKILL);
      // SIGKILL leaves the desk no chance to restore the sound. Unmuting here makes the mute found
      // by expect_locked() the work of the restarted desk.
      speaker.set_muted(false);
      desk->start();
    }
    expect_locked();
    EXPECT_THAT(screen.property("main", "_NET_WM_STATE"), HasSubstr("ABOVE"));
    EXPECT_TRUE(is_on_every_workspace());

    // xev prints its focus events. Waiting for FocusIn proves that the main window did lose the
    // focus before the test expects it back.
    const Service other{{"xev", {"-name", "intruder", "-event", "focus"}}};
    ASSERT_TRUE(eventually([&] {
      run_tool("wmctrl", {"-a", "intruder"});
      return other.output().contains("FocusIn");
    }));
    EXPECT_TRUE(comes_to_have_focus("main"));

    // The key reaches the page only if the window manager did not take it, so ArrowRight as the
    // last key shows that the keyboard is held.
    desk->evaluate("addEventListener('keydown', (event) => (window.lastKey = event.key), true)");
    EXPECT_TRUE(eventually([&] {
      screen.press(next_workspace);
      return desk->evaluate("return window.lastKey") == "ArrowRight";
    }));

    screen.close("main");
    EXPECT_THAT(error_of([&] { desk->call("quit_desk"); }), HasSubstr("holds the desk"));
    expect_locked();
  }
}

TEST_F(Locked, ThePhraseATokenThreeHoursAndFinishingEachReleaseIt) {
  expect_locked();
  desk->call("escape_session", {{"phrase", escape_phrase}});
  expect_free();

  resume();
  files::write_whole(home() / "vellacord-unlock", "");
  expect_free();
  // The token goes before the next resume, so the release after that one cannot be its doing.
  files::remove(home() / "vellacord-unlock");

  resume();
  SkippingClock::skip(3h);
  expect_free();
  EXPECT_THAT(desk->log(), HasSubstr("kiosk held for 180 minutes"));

  resume();
  answered_check["reflection"] = "";
  desk->call("submit_class_check", answered_check);
  expect_free();
}

TEST_F(Locked, TheConsoleTakesKeysAboveTheLessonAndReleasesIt) {
  expect_locked();
  screen.press(shortcut);
  ASSERT_TRUE(comes_to_have_focus("recovery"));
  // The console can have the focus before its page has loaded, when there is no element yet.
  ASSERT_TRUE(eventually(
      [&] {
        return desk->evaluate("return document.activeElement?.tagName ?? null", "recovery") ==
               "INPUT";
      },
      patience));
  const auto stacking = screen.shown();
  EXPECT_GT(std::ranges::find(stacking, "recovery"), std::ranges::find(stacking, "main"));
  // Over the middle of the lesson, not tucked into a corner of it.
  const auto console = screen.frame("recovery");
  EXPECT_NEAR(console.x + console.width / 2, Screen::left.x + Screen::left.width / 2, 20);
  EXPECT_NEAR(console.y + console.height / 2, Screen::left.y + Screen::left.height / 2, 20);

  // The code is the six characters after the prompt: with the prompt at 0, its 16 characters put
  // the code at 16 to 21.
  const std::string_view before_code = "Challenge code: ";
  const auto shown = type("unlock", before_code);
  type("confirm " + shown.substr(shown.find(before_code) + before_code.size(), 6), "Confirmed.");
  type("phrase " + escape_phrase, "Phrase accepted.");
  // Entered without waiting for an answer, as the release takes the console away: expect_free()
  // wants the main window alone.
  enter("release");
  expect_free();
}

TEST_F(Locked, FivePressesReleaseItButOneLongPressDoesNot) {
  expect_locked();
  screen.press(shortcut);
  ASSERT_TRUE(comes_to_have_focus("recovery"));
  // One press held for two seconds must not count as five, however often the key repeats
  // meanwhile.
  run_tool("xdotool", {"keydown", shortcut, "sleep", "2", "keyup", shortcut});
  EXPECT_EQ(json::bool_at(desk->call("get_app_state"), "/focus/locked"), true);

  SkippingClock::skip(11s);
  // Num Lock and Caps Lock change the modifier state that comes with each key, so the shortcut
  // must be recognised with both on.
  screen.press("Num_Lock");
  screen.press("Caps_Lock");
  for (int press = 0; press < 5; ++press) screen.press(shortcut);
  expect_free({"main", "recovery"});
  // Desktops count from 0, so "= 1" is the second: the window manager gets its shortcut again.
  screen.press(next_workspace);
  EXPECT_TRUE(eventually([] {
    return run_tool("xprop", {"-root", "_NET_CURRENT_DESKTOP"}).contains("= 1");
  }));
}

TEST(Ringing, ADueLessonRingsNotifiesRefusesToQuitAndSnoozes) {
  const Screen screen;
  const SessionBus bus;
  const Service notifications{{"dunst", {"-print"}}};
  // The notification service must own its name before the desk has anything to announce.
  bus.await_name("org.freedesktop.Notifications");
  const auto comes_to_notify = [&](std::string_view body) {
    return eventually([&] { return notifications.output().contains(body); });
  };
  const Speaker speaker;
  {
    Desk unseen;
    join_class(unseen, "german", "advisory");
  }
  speaker.hold_alerts();
  WindowDesk desk{{"--triggered"}};

  ASSERT_TRUE(eventually([&] { return speaker.alerts_sounding() == 1; }, patience));
  EXPECT_TRUE(comes_to_notify("Your German lesson is ready."));
  // The label holds markup characters, which must arrive escaped: `Q&A <b>` as `Q&amp;A
  // &lt;b&gt;`. Pausing and resuming brings the second notification.
  Connection{Desk::database_file()}.run("UPDATE classroom_programs SET label = 'Q&A <b>'");
  desk.call("pause_schedule");
  desk.call("resume_schedule");
  EXPECT_TRUE(comes_to_notify("Your Q&amp;A &lt;b&gt; lesson is ready.")) << notifications.output();
  EXPECT_THAT(error_of([&] { desk.call("quit_desk"); }), HasSubstr("The study alarm is ringing."));

  const Json alarm = desk.call("get_app_state").at("alarm");
  desk.call("snooze_alarm", {{"occurrenceId", alarm.at("occurrence_id")}, {"minutes", 5}});
  EXPECT_TRUE(eventually([&] { return speaker.alerts_sounding() == 0; }));
  // The quit refused while the alarm rang now goes through. It is set off, not called, since the
  // desk that would answer is exiting.
  desk.set_off("await desk.invoke('quit_desk')");
  EXPECT_EQ(desk.wait_for_exit(), 0);
}

}  // namespace
}  // namespace reva::test

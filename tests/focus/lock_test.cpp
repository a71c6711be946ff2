#include <algorithm>

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "base/time.hpp"
#include "storage/config.hpp"
#include "support/desk.hpp"
#include "support/focus.hpp"
#include "support/sandbox.hpp"
#include "support/skipping_clock.hpp"
#include "support/speaker.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

constexpr auto course = "system-design";

class Lock : public testing::Test {
 protected:
  Lock() { desk.call("mark_frontend_ready"); }

  void start(std::string_view policy = "strict") {
    join_class(desk, course, policy);
    lesson = start_lesson(desk, course);
  }

  Json resume() { return desk.call("resume_classroom_session", {{"subjectId", course}}); }
  Json focus() { return desk.call("get_app_state").at("focus"); }
  Json session() { return {{"sessionId", lesson.at("session_id")}}; }
  bool escape() { return desk.call("escape_session", {{"phrase", escape_phrase}}) == true; }
  Json type(const std::string& line) { return desk.call("recovery_command", {{"line", line}}); }

  std::optional<std::string> lifecycle() {
    return json::text_at(desk.call("get_app_state"), "/active_classroom_sessions/0/lifecycle");
  }

  /// What of the machine is held, such as "screen cover keyboard".
  std::string held() {
    const Json desktop = desk.call("desktop:state");
    std::string what;
    if (json::bool_at(desktop, "/windows/main/fills_display") == true) what += " screen";
    if (desktop.at("windows").contains("blanker-1")) what += " cover";
    if (desktop.at("keyboard_held") == true) what += " keyboard";
    return text::trimmed(what);
  }

  void expect_locked() {
    EXPECT_EQ(held(), "screen cover keyboard");
    EXPECT_TRUE(speaker.comes_to_be_muted(true));
  }

  void expect_free() {
    EXPECT_TRUE(eventually([&] { return held().empty(); }));
    EXPECT_TRUE(speaker.comes_to_be_muted(false));
  }

  Tutor tutor;
  const Speaker speaker;
  Desk desk;
  Json lesson;
};

TEST_F(Lock, ThePolicyThatALessonWasPlannedWithDecidesWhatIsHeld) {
  start("advisory");
  desk.call("set_class_focus_policy", {{"subjectId", course}, {"policy", "focused"}});
  resume();
  EXPECT_EQ(held(), "");
  EXPECT_EQ(focus(), nullptr);
  desk.call("skip_class_lesson", session());

  lesson = start_lesson(desk, course);
  EXPECT_EQ(held(), "screen cover");
  EXPECT_EQ(focus(), (Json{{"session_id", lesson.at("session_id")},
                           {"course_id", course},
                           {"policy", "focused"},
                           {"locked", true}}));
  ASSERT_TRUE(speaker.comes_to_be_muted(true));
  desk.call("skip_class_lesson", session());
  expect_free();
}

TEST_F(Lock, AHeldDeskAdmitsNothingElseUntilTheLessonIsFinished) {
  join_class(desk, "german", "advisory");
  const Json german = start_lesson(desk, "german");
  start();
  expect_locked();

  for (const auto* command : {"start_classroom_session", "resume_classroom_session"}) {
    EXPECT_EQ(
        desk.rejection(command, {{"subjectId", "german"}}),
        "A focused System Design session holds the desk. Finish it or use the escape hatch first.");
  }
  EXPECT_THAT(desk.rejection("pause_class_lesson", session()), HasSubstr("cannot be paused"));
  EXPECT_THAT(desk.rejection("set_kiosk_level", {{"level", "firm"}}), HasSubstr("locked session"));
  EXPECT_EQ(desk.rejection("quit_desk"),
            "A focused session holds the desk. Finish it or use the escape hatch first.");
  desk.call("skip_class_lesson", {{"sessionId", german.at("session_id")}});
  resume();
  expect_locked();

  finish_lesson(desk, lesson);
  expect_free();
  EXPECT_EQ(focus(), nullptr);
}

TEST_F(Lock, ThePhraseAndTheConsoleShareOneLimitAndPauseTheLesson) {
  start();
  expect_locked();
  desk.take_events("classroom:state");
  type("confirm " + challenge_code(type("unlock")));
  type("phrase wrong");
  for (int wrong = 0; wrong < 2; ++wrong) {
    EXPECT_EQ(desk.call("escape_session", {{"phrase", "wrong"}}), false);
  }
  EXPECT_EQ(error_of([&] { escape(); }), "too many attempts, wait 60 seconds");
  SkippingClock::skip(60s);
  EXPECT_TRUE(escape());
  // The lesson's narration, on a task of its own, tells the screens to read the desk again when it
  // ends, which may come at any moment until here; the escape tells them last.
  const auto told = desk.take_events("classroom:state");
  ASSERT_GE(told.size(), 2U);
  EXPECT_EQ(json::write(Json(std::vector<Json>(told.end() - 2, told.end()))),
            R"([{"refresh":true},{"escaped":true}])");
  EXPECT_TRUE(std::all_of(told.begin(), told.end() - 2, [](const Json& told) {
    return told == Json{{"refresh", true}};
  }));
  EXPECT_EQ(lifecycle(), "paused");
  expect_free();

  resume();
  expect_locked();
  EXPECT_EQ(error_of([&] { type(std::string(401, ' ')); }), "that line is too long");
  type("phrase " + escape_phrase);
  EXPECT_THAT(json::write(type("release")), HasSubstr("is paused with its work intact"));
  EXPECT_EQ(lifecycle(), "paused");
  expect_free();
}

TEST_F(Lock, FivePressesFreeTheDeskAndTheConsoleKeepsTheFocusTillThen) {
  start();
  expect_locked();
  EXPECT_EQ(desk.call("recovery_status").at("registered"), true);
  for (int press = 0; press < 4; ++press) {
    EXPECT_EQ(json::bool_at(desk.call("desktop:press_shortcut"), "/windows/recovery/focused"),
              true);
  }
  expect_locked();
  desk.call("desktop:press_shortcut");
  expect_free();
  EXPECT_EQ(focus(), nullptr);
}

TEST_F(Lock, ATokenFreesTheScreenButNotTheHoldAndKeepsItFromLocking) {
  start();
  expect_locked();
  files::write_whole(home() / "vellacord-unlock", "");
  expect_free();
  resume();
  EXPECT_EQ(held(), "");
  EXPECT_EQ(focus().at("locked"), false);
  EXPECT_EQ(desk.call("get_app_state").at("enforcement_disarmed"), true);
  EXPECT_EQ(lifecycle(), "active");
  EXPECT_THAT(desk.rejection("install_update"), HasSubstr("active session before updating"));
}

TEST_F(Lock, ThreeHoursCountFromEachEngagement) {
  // The watcher has looked at the clock when it has pulled the desk back.
  const auto is_pulled_back = [&] {
    desk.call("desktop:click_item");
    desk.call("desktop:blur", {{"label", "tray"}});
    return eventually([&] {
      SkippingClock::skip(1s);
      return json::bool_at(desk.call("desktop:state"), "/windows/main/focused") == true;
    });
  };
  start();
  expect_locked();
  SkippingClock::skip(2h);
  ASSERT_TRUE(escape());
  resume();

  SkippingClock::skip(2h);
  ASSERT_TRUE(is_pulled_back() && is_pulled_back());
  expect_locked();
  SkippingClock::skip(1h);
  expect_free();
  EXPECT_EQ(focus().at("locked"), false);
}

TEST_F(Lock, ThreeHoursCountAcrossARestart) {
  start();
  expect_locked();
  desk.kill();
  {
    // Almost all of the three hours had passed when the desk went down.
    Connection db{Desk::database_file()};
    const auto stored = db::get_config(db, "focus_hold").value();
    const auto hold = text::split_once(stored, " ").value();
    const auto began = time::parse_rfc3339(hold.second).value() - 2h - 59min;
    db::set_config(db, "focus_hold", fmt::format("{} {}", hold.first, time::rfc3339(began)));
  }
  desk.restart();
  desk.call("mark_frontend_ready");
  expect_locked();
  SkippingClock::skip(90s);
  // The sound stays as the killed desk left it, so only the screen is looked at.
  EXPECT_TRUE(eventually([&] { return held().empty(); }));
  EXPECT_EQ(focus().at("session_id"), lesson.at("session_id"));
}

TEST_F(Lock, TheSoundEndsAsItBeganHoweverQuicklyTheLockComesAndGoes) {
  start();
  for (int round = 0; round < 10; ++round) {
    escape();
    resume();
  }
  expect_locked();
  desk.restart();
  EXPECT_FALSE(speaker.muted());

  speaker.set_muted(true);
  desk.call("mark_frontend_ready");
  expect_locked();
  escape();
  desk.quit();
  EXPECT_TRUE(speaker.muted());
}

TEST_F(Lock, ACrashedDeskLocksAgainButOnlyOnceItsPageIsThere) {
  start();
  desk.kill();
  desk.restart();
  resume();
  EXPECT_EQ(held(), "");
  desk.kill();
  desk.restart();
  desk.call("mark_frontend_ready");
  expect_locked();
}

TEST(DebugDay, OnlySaysThatItIsLocked) {
  const Tutor tutor;
  Desk desk{{"--debug-day"}};
  join_class(desk, course, "strict");
  EXPECT_EQ(desk.call("get_app_state").at("alarm"), nullptr);
  desk.call("mark_frontend_ready");
  start_lesson(desk, course);
  EXPECT_EQ(json::bool_at(desk.call("get_app_state"), "/focus/locked"), true);
  EXPECT_EQ(json::bool_at(desk.call("desktop:state"), "/windows/main/fills_display"), false);
}

}  // namespace
}  // namespace reva::test

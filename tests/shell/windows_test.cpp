/*
 * Exercises the desk's windows in two ways. The `Windows` tests send commands to a whole desk and
 * read the desktop's state and events back as JSON. The `Shell` tests hold the application state
 * in the test itself, so they can set flags such as `kiosk_engaged` directly and call the tray
 * functions. In those, work that was posted to the desktop takes effect when `run_posted` is
 * called.
 */
#include "shell/windows.hpp"

#include <gmock/gmock.h>

#include "app/setup.hpp"
#include "shell/tray/tray.hpp"
#include "support/desk.hpp"
#include "support/events.hpp"
#include "support/headless_desktop.hpp"
#include "support/sandbox.hpp"

namespace reva {
namespace {

using test::error_of;

bool is_visible(const Json& desktop, const std::string& label) {
  // A window missing from the state has no such value, which compares unequal to true, so an
  // absent window counts as not visible.
  return json::bool_at(desktop, "/windows/" + label + "/visible") == true;
}

TEST(Windows, TheSplashGivesWayAndClosingOnlyHides) {
  test::Desk desk;
  const Json starting = desk.call("desktop:state");
  EXPECT_TRUE(is_visible(starting, "splashscreen") && !is_visible(starting, "main"));

  desk.call("mark_frontend_ready");
  // One window left means that the splash is removed and not merely hidden.
  EXPECT_EQ(desk.call("desktop:state").at("windows").size(), 1u);
  EXPECT_FALSE(is_visible(desk.call("desktop:close", {{"label", "main"}}), "main"));
  EXPECT_TRUE(is_visible(desk.call("desktop:reopen"), "main"));
  // After this quit the same desk still answers, and choosing "open" brings the window back.
  EXPECT_FALSE(is_visible(desk.call("desktop:quit"), "main"));
  EXPECT_TRUE(is_visible(desk.call("desktop:choose", {{"id", "open"}}), "main"));
}

TEST(Windows, TheFirstCloseOfTheWindowSaysOnceThatTheDeskGoesOnInTheMenuBar) {
  test::Desk desk;
  desk.call("mark_frontend_ready");
  desk.call("desktop:close", {{"label", "main"}});
  const Json told = desk.next_event("desktop:notification");
  EXPECT_EQ(told["title"], "Vellacord Reva is still running");
  EXPECT_THAT(told["body"].get<std::string>(),
              testing::HasSubstr("opens the desk again, and Quit Vellacord Reva in its menu"));

  desk.call("desktop:reopen");
  desk.call("desktop:close", {{"label", "main"}});
  // The notice must not come again after a restart either, so the desk has to remember having
  // given it beyond the life of one run.
  desk.restart();
  desk.call("mark_frontend_ready");
  desk.call("desktop:close", {{"label", "main"}});
  desk.call("desktop:state");
  EXPECT_THAT(desk.take_events("desktop:notification"), testing::IsEmpty());
}

TEST(Windows, ThePanelTakesItsReportedHeightAndLeavesOnce) {
  test::Desk desk;
  const auto frame = [](const Json& desktop) {
    return json::write(json::at(desktop, "/windows/tray/frame"));
  };
  // A reported height of 50 is raised to 160, and 420.5 is rounded up to 421. The second report
  // resizes the open panel without moving it.
  desk.call("size_tray_panel", {{"height", 50}});
  EXPECT_EQ(frame(desk.call("desktop:click_item", {{"x", 1000}})), "[822,28,380,160]");
  EXPECT_EQ(desk.take_events("tray:refresh").size(), 1u);
  desk.call("size_tray_panel", {{"height", 420.5}});
  EXPECT_EQ(frame(desk.call("desktop:state")), "[822,28,380,421]");

  desk.call("desktop:blur", {{"label", "tray"}});
  desk.call("show_desk");
  // Hiding is awaited because it need not be done when the commands return. The blur, `show_desk`
  // and the explicit hide each ask the panel to go, yet a single leave event may come of it.
  EXPECT_TRUE(test::eventually([&] { return !is_visible(desk.call("desktop:state"), "tray"); }));
  desk.call("hide_tray_panel");
  EXPECT_EQ(desk.take_events("tray:leave").size(), 1u);
}

TEST(Windows, TheTrayOpensTheDeskOnTheScreenItNames) {
  test::Desk desk;
  desk.call("mark_frontend_ready");
  // The main window is hidden first, so that its being visible later is the work of `show_desk`.
  desk.call("desktop:close", {{"label", "main"}});
  desk.call("show_desk", {{"destination", "settings"}});
  EXPECT_EQ(desk.next_event("tray:open"), "settings");
  EXPECT_TRUE(is_visible(desk.call("desktop:state"), "main"));
  desk.call("show_desk");
  EXPECT_TRUE(desk.take_events("tray:open").empty()) << "no screen named, none to open";
}

TEST(Windows, TheRecoveryConsoleOpensAboveTheLessonAndOnlyHidesWhenClosed) {
  test::Desk desk;
  desk.call("open_recovery_console");
  const Json opened = desk.call("desktop:state");
  EXPECT_TRUE(is_visible(opened, "recovery"));
  EXPECT_EQ(json::bool_at(opened, "/windows/recovery/above"), true);
  desk.call("close_recovery_console");
  const Json closed = desk.call("desktop:state");
  EXPECT_FALSE(is_visible(closed, "recovery"));
  // Closing keeps the window in the list, so opening the console again shows the existing one.
  EXPECT_TRUE(closed.at("windows").contains("recovery"));
  desk.call("open_recovery_console");
  EXPECT_TRUE(is_visible(desk.call("desktop:state"), "recovery")) << "the same window again";
}

TEST(Windows, TheMenuPausesAndResumesAppointments) {
  test::Desk desk;
  // Chooses an entry and returns the menu's first text from the state that the same call gives
  // back, so it shows the heading after the choice.
  const auto first_entry = [&](std::string_view choice) {
    return json::text_at(desk.call("desktop:choose", {{"id", choice}}), "/menu/0/text");
  };
  // Before the setup nothing rings, paused or not.
  EXPECT_EQ(first_entry("pause"), "Your classes wait for the setup.");
  desk.call("complete_setup", {{"input", {{"escape_phrase", std::string(40, 'x')}}}});
  EXPECT_EQ(first_entry("pause"), "Appointments paused");
  EXPECT_EQ(first_entry("resume"), "No study times set");
}

class Shell : public testing::Test {
 protected:
  // Runs a desktop command in this process. The label is passed with each command, so the tests
  // here act on the main window alone.
  Json play(std::string command) {
    return json::parse(
        desktop.play({std::move(command), json::Node::parse(R"({"label":"main"})")}).value());
  }

  // The order of these members matters: the desktop refers to `events` and the state is built on
  // the desktop, so they are made in this order and destroyed in reverse.
  test::RecordedEvents events;
  test::HeadlessDesktop desktop{events};
  std::unique_ptr<AppState> state = app::setup({}, desktop);
};

TEST_F(Shell, AHeldDeskNeitherClosesNorLosesTheFocusNorQuits) {
  tray::show_window(*state);
  // Without this step the window might not be showing yet, and the checks below need one that is
  // visible and focused.
  desktop.run_posted();
  state->kiosk_engaged = true;
  EXPECT_TRUE(is_visible(play("desktop:close"), "main"));
  EXPECT_TRUE(is_visible(play("desktop:quit"), "main"));
  EXPECT_EQ(json::bool_at(play("desktop:blur"), "/windows/main/focused"), true);

  EXPECT_EQ(error_of([&] { tray::quit(*state); }),
            "A focused session holds the desk. Finish it or use the escape hatch first.");
  // `kiosk_engaged` is still true here, so when both hold it is the alarm's reason that is given.
  state->alarm_ringing = true;
  EXPECT_EQ(error_of([&] { tray::quit(*state); }),
            "The study alarm is ringing. Start the lesson first.");
}

// The quit asks the record of tutor work what to stop: a quit that a focused session refuses
// leaves the work going and lets more begin; one that goes ahead stops every piece under way and
// lets none begin after it, in the builder or elsewhere.
TEST_F(Shell, AQuitStopsTheTutorsWorkUnderWayAndLetsNoneBegin) {
  // The two pieces of work begin through different members, the builder's jobs and the general
  // record, so the test shows that one quit reaches both.
  const auto drafting = state->builder_jobs.begin({"custom-rust", "t"}, "draft", "Rust");
  const std::stop_source chat_stop;
  const auto answering = state->tutor_work.begin({.what = "a chat"}, chat_stop.get_token());

  state->kiosk_engaged = true;
  shell::request_exit(*state, platform::Exit::Quit);
  desktop.run_posted();
  EXPECT_FALSE(drafting.stop().stop_requested());
  EXPECT_FALSE(answering.stop().stop_requested());
  EXPECT_NO_THROW(std::ignore = state->tutor_work.begin({.what = "a narration"}));

  state->kiosk_engaged = false;
  shell::request_exit(*state, platform::Exit::Quit);
  // The request alone is not enough: the posted work has to run before the stops can be seen.
  desktop.run_posted();
  EXPECT_TRUE(drafting.stop().stop_requested());
  EXPECT_TRUE(answering.stop().stop_requested());
  EXPECT_FALSE(chat_stop.stop_requested()) << "the work's own stop is its own";
  EXPECT_EQ(error_of([&] { std::ignore = state->tutor_work.begin({.what = "a narration"}); }),
            "The desk is quitting.");
  // The builder has its own way to begin work, so it must refuse separately and with the same
  // words.
  EXPECT_EQ(error_of([&] {
              std::ignore = state->builder_jobs.begin({"custom-go", "t"}, "draft", "Go");
            }),
            "The desk is quitting.");
}

TEST_F(Shell, StartsFromOutsideOnlyWhatIsDue) {
  // With nothing queued, an id other than "first" is refused. Once one waits behind it, "second"
  // is accepted, and the event carries the id that was asked for, with the course of the alarm
  // that is due.
  alarm::AlarmView due{.occurrence_id = "first", .course_id = "german"};
  EXPECT_EQ(error_of([&] { tray::start_from_outside(*state, {}, "first"); }),
            "Nothing is due right now.");
  EXPECT_EQ(error_of([&] { tray::start_from_outside(*state, due, "second"); }),
            "That appointment is not the one due.");
  due.queued = 1;
  tray::start_from_outside(*state, due, "second");
  EXPECT_TRUE(is_visible(play("desktop:state"), "main"));
  EXPECT_EQ(json::write(events.payloads("tray:start")),
            R"([{"course_id":"german","occurrence_id":"second"}])");
}

}  // namespace
}  // namespace reva

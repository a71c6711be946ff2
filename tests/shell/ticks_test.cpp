/*
 * Starts the application on a headless desktop, several times within one test, and checks what a
 * start or a second launch announces and whether a start installs or removes the systemd timer.
 * The stored data carries over from one start to the next, so the order of the steps matters.
 */
#include "shell/ticks.hpp"

#include <gmock/gmock.h>

#include "app/setup.hpp"
#include "storage/config.hpp"
#include "support/database.hpp"
#include "support/events.hpp"
#include "support/headless_desktop.hpp"
#include "support/sandbox.hpp"
#include "support/timetable.hpp"

namespace reva {
namespace {

class StartUp : public testing::Test {
 protected:
  void start(app::Flags flags) {
    // The old state must go first, because `emplace` destroys the desktop it was built on.
    // `events` outlives both, so its counts run on across starts.
    state.reset();
    state = app::setup(flags, desktop.emplace(events));
  }

  test::RecordedEvents events;
  std::optional<test::HeadlessDesktop> desktop;
  std::unique_ptr<AppState> state;
};

TEST_F(StartUp, ASecondLaunchAndAWakeUpAnnounceWhatIsOwed) {
  const auto announced = [&] { return events.payloads("classroom:owed"); };
  start({.debug_day = true});
  shell::on_second_launch(*state);
  desktop->run_posted();
  EXPECT_TRUE(desktop->window("splashscreen")->has_focus());
  EXPECT_FALSE(desktop->window("main")->is_visible());
  EXPECT_TRUE(announced().empty());

  test::add_study_time(state->db.lock(), "german", "00:00", 30);
  shell::on_second_launch(*state);
  ASSERT_EQ(announced().size(), 1u);
  EXPECT_EQ(json::text_at(announced()[0], "/0/subject_id"), "german");

  start({.triggered = true, .debug_day = true});
  EXPECT_TRUE(test::eventually([&] { return announced().size() == 2; }));
}

TEST_F(StartUp, MendsTheWakeUpsOnlyOfADeskThatIsSetUp) {
  test::install_script("systemctl", "");
  const auto timer = test::home() / ".config/systemd/user/com.halvenmoor.vellacord-desk.timer";
  const auto installed_after = [&](std::string_view key, std::string_view value, app::Flags flags) {
    test::store_setting(state->db.lock(), key, value);
    start(flags);
    return files::exists(timer);
  };
  start({});
  test::add_study_time(state->db.lock(), "german", "18:30");
  // Only the stored text "1" counts as set up. A debug day leaves the timer as it is: none is
  // installed here, and the one installed next survives a pause until a normal start removes it.
  EXPECT_FALSE(installed_after("onboarded", "true", {}));
  EXPECT_FALSE(installed_after("onboarded", "1", {.debug_day = true}));
  EXPECT_TRUE(installed_after("onboarded", "1", {}));
  EXPECT_TRUE(installed_after("schedule_paused", "1", {.debug_day = true}));
  EXPECT_FALSE(installed_after("schedule_paused", "1", {}));
}

}  // namespace
}  // namespace reva

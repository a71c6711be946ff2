#include "platform/sound.hpp"

#include <gmock/gmock.h>

#include "base/text.hpp"
#include "support/bus.hpp"
#include "support/sandbox.hpp"

namespace reva::platform {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

/// A program that writes its name and arguments down, and then runs `more`.
void stand_in(std::string_view name, std::string_view more = "") {
  test::install_script(name,
                       fmt::format("IFS='|'; echo \"{}|$*\" >> \"$HOME/calls\"\n{}", name, more));
}

std::vector<std::string> take_calls() {
  const auto written = files::read(test::home() / "calls");
  files::remove(test::home() / "calls");
  const auto lines = text::lines(written);
  return {lines.begin(), lines.end()};
}

TEST(MacSound, RunsTheSystemsTools) {
  const Sound& sound = macos_sound();
  EXPECT_ANY_THROW(sound.is_muted());
  stand_in("afplay");
  stand_in("say");
  stand_in("osascript", "echo 'missing value'");
  EXPECT_FALSE(sound.is_muted());
  stand_in("osascript", "echo true");
  take_calls();

  EXPECT_TRUE(sound.is_muted());
  sound.set_muted(false);
  sound.play_alert({});
  sound.say("Your \"C$\" lesson", {});
  EXPECT_THAT(take_calls(), ElementsAre("osascript|-e|output muted of (get volume settings)",
                                        "osascript|-e|set volume output muted false",
                                        "afplay|-v|4|/System/Library/Sounds/Sosumi.aiff",
                                        "say|Your \"C$\" lesson"));
  sound.pause_players({});
  const auto pauses = take_calls();
  EXPECT_EQ(pauses.size(), 6u);
  EXPECT_THAT(pauses, Contains(R"(osascript|-e|if application "TV" is running then tell )"
                               R"(application "TV" to pause)"));
}

TEST(LinuxSound, PausesEveryPlayerOnTheBus) {
  stand_in("dbus-send",
           "echo '   array [\n org.freedesktop.DBus  :1.7  org.mpris.MediaPlayer2.a ]'");
  linux_sound().pause_players({});
  EXPECT_THAT(take_calls(),
              ElementsAre(HasSubstr("ListNames"),
                          HasSubstr("--dest=org.mpris.MediaPlayer2.a|/org/mpris/MediaPlayer2|"
                                    "org.mpris.MediaPlayer2.Player.Pause")));
}

TEST(LinuxSound, MutesAndChimesOnARealSoundServer) {
  if (is_macos) GTEST_SKIP() << "there is no such server here";
  for (const auto* tool : {"pactl", "paplay"}) test::allow_program(tool);
  const test::SoundServer server;
  const Sound& sound = linux_sound();
  ASSERT_TRUE(test::eventually([&] {
    sound.set_muted(true);
    return sound.is_muted();
  })) << server.output();
  sound.set_muted(false);
  EXPECT_FALSE(sound.is_muted());

  const test::Service recorder{{"parec", {"--latency-msec=50", "--device=@DEFAULT_MONITOR@"}}};
  EXPECT_TRUE(test::eventually([&] {
    sound.play_alert({});
    return std::ranges::count_if(recorder.output(), [](char byte) { return byte != 0; }) > 10'000;
  }));
}

}  // namespace
}  // namespace reva::platform

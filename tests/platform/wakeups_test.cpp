#include "platform/wakeups.hpp"

#include <gmock/gmock.h>
#include <unistd.h>

#include "support/sandbox.hpp"
#include "system/processes/process.hpp"

namespace reva::platform {
namespace {

using test::error_of;
using testing::HasSubstr;

const std::string label = "com.halvenmoor.vellacord-desk";

void install_recorder(std::string_view name, std::string_view ending = "") {
  test::install_script(name, fmt::format("echo $* >> $TMPDIR/asked; {}", ending));
}

std::string take_calls() {
  const auto record = test::sandbox() / "tmp/asked";
  auto calls = files::try_read(record).value_or("");
  files::remove(record);
  return calls;
}

/// A user manager that holds the desk's timer loaded, enabled and running, as a whole install
/// leaves it; `holds` says otherwise.
void install_manager(std::string_view holds =
                         "LoadState=loaded\\nUnitFileState=enabled\\n"
                         "ActiveState=active\\nNeedDaemonReload=no") {
  install_recorder("systemctl", fmt::format("[ $2 != show ] || printf '{}\\n'", holds));
}

std::string shown() {
  return fmt::format(
      "--user show --property=LoadState,UnitFileState,ActiveState,NeedDaemonReload {}.timer\n",
      label);
}

fs::path unit(std::string_view kind) {
  return test::home() / fmt::format(".config/systemd/user/{}.{}", label, kind);
}

TEST(Systemd, AScheduleChangeRestartsOnlyTheTimer) {
  install_manager();
  EXPECT_TRUE(scheduler::install_many({{18, 30}, {7, 5}, {18, 30}}));
  const auto timer = files::read(unit("timer"));
  EXPECT_THAT(timer, HasSubstr("]\nOnCalendar=*-*-* 07:05:00\nOnCalendar=*-*-* 18:30:00\nAcc"));
  EXPECT_EQ(take_calls(), fmt::format("--user daemon-reload\n--user enable {0}.timer {0}.service\n"
                                      "--user restart {0}.timer\n",
                                      label));

  EXPECT_EQ(error_of([] {
              scheduler::install_many({{24, 0}});
            }),
            "schedule time is outside 00:00–23:59");
  scheduler::ensure_current_many({{7, 5}, {18, 30}});
  EXPECT_EQ(files::read(unit("timer")), timer);
  EXPECT_EQ(take_calls(), shown());

  scheduler::install_many({});
  EXPECT_EQ(take_calls(),
            fmt::format("--user disable {0}.timer {0}.service\n--user stop {0}.timer\n", label));
  EXPECT_FALSE(files::exists(unit("timer")) || files::exists(unit("service")));
}

TEST(Systemd, UnitsThatTheManagerNeverLoadedAreLoadedAtTheNextStart) {
  // A desk killed after writing the units, before the manager had them, or before the timer ran.
  for (const auto* holds : {"LoadState=not-found\\nUnitFileState=\\nActiveState=inactive\\n"
                            "NeedDaemonReload=no",
                            "LoadState=loaded\\nUnitFileState=enabled\\nActiveState=active\\n"
                            "NeedDaemonReload=yes",
                            "LoadState=loaded\\nUnitFileState=enabled\\nActiveState=inactive\\n"
                            "NeedDaemonReload=no"}) {
    for (const auto& [path, content] : systemd().files("/desk", {{9, 0}})) {
      files::make_folders(path.parent_path());
      files::write_whole(path, content);
    }
    install_manager(holds);
    EXPECT_TRUE(systemd().ensure_current("/desk", {{9, 0}}));
    EXPECT_EQ(take_calls(),
              shown() + fmt::format("--user daemon-reload\n--user enable {0}.timer {0}.service\n"
                                    "--user restart {0}.timer\n",
                                    label))
        << holds;
  }
}

TEST(Systemd, AcceptsTheUnitsWhereverTheProgramLies) {
  install_recorder("systemctl");
  test::allow_program("systemd-analyze");
  for (const auto* folder : {"two words", "100%h", "it's \"$HOME\" \\ here"}) {
    const auto program = test::home() / folder / "desk";
    files::make_folders(program.parent_path());
    files::write_whole(program, "", files::executable);
    systemd().ensure_current(program, {{9, 0}});
    const auto verdict =
        process::run({"systemd-analyze", {"--user", "verify", unit("timer"), unit("service")}});
    EXPECT_TRUE(verdict.ok()) << folder;
    EXPECT_THAT(verdict.errors, testing::Not(HasSubstr(label))) << folder;
  }
  EXPECT_THAT(files::read(unit("service")), HasSubstr(R"(/it\x27s \x22$$HOME\x22 \x5c here/desk)"));
}

TEST(Systemd, AFailedLoadIsReportedAndTriedAgainAtTheNextStart) {
  EXPECT_FALSE(scheduler::install_many({{9, 0}})) << "a machine may have no systemd at all";

  // A session bus, but no manager of this user behind it: each call fails in its own words.
  install_recorder("systemctl", R"([ $2 != is-system-running ] || { echo offline; exit 1; }
      echo 'Reload daemon failed: Process org.freedesktop.systemd1 exited with status 1' >&2
      exit 1)");
  EXPECT_FALSE(scheduler::install_many({{9, 0}}));
  EXPECT_FALSE(files::exists(unit("timer")));
  take_calls();

  install_recorder("systemctl", R"([ $2 != is-system-running ] || { echo degraded; exit 1; }
      [ $2 != enable ] || { echo denied >&2; exit 1; })");
  EXPECT_EQ(error_of([] { scheduler::install_many({{9, 0}}); }), "systemctl enable failed: denied");

  install_recorder("systemctl");
  scheduler::ensure_current_many({{9, 0}});
  EXPECT_THAT(take_calls(), HasSubstr("restart"));
}

TEST(Launchd, WritesAndReloadsTheAgentWhenItIsStale) {
  install_recorder("launchctl");
  const auto plist = test::home() / "Library/LaunchAgents" / (label + ".plist");
  launchd().ensure_current("/R&D <'x'>/desk", {{7, 5}});
  EXPECT_THAT(files::read(plist), HasSubstr("<string>/R&amp;D &lt;&apos;x&apos;&gt;/desk<"));
  EXPECT_THAT(files::read(plist), HasSubstr(R"(
  <array>
    <dict>
      <key>Hour</key><integer>7</integer>
      <key>Minute</key><integer>5</integer>
    </dict>
  </array>
)"));
  EXPECT_EQ(take_calls(), fmt::format("bootout gui/{0}/{1}\nbootstrap gui/{0} {2}\n", ::getuid(),
                                      label, plist.string()));

  launchd().ensure_current("/R&D <'x'>/desk", {{7, 5}});
  EXPECT_EQ(take_calls(), "");
  launchd().ensure_current("/moved/desk", {{7, 5}});
  EXPECT_THAT(take_calls(), HasSubstr("bootstrap"));

  const auto earlier = plist.parent_path() / "com.halvenmoor.tambrel.plist";
  files::write_whole(earlier, "");
  launchd().retire_legacy();
  launchd().remove();
  EXPECT_TRUE(fs::is_empty(plist.parent_path()));
  EXPECT_THAT(take_calls(), HasSubstr("/com.halvenmoor.tambrel\nbootout"));
}

TEST(Launchd, ReportsWhatKeptTheAgentFromLoading) {
  const auto install = [] { launchd().install("/desk", {{7, 5}}); };
  install_recorder("launchctl", "printf 'Bootstrap failed: 5: Input/output error' >&2; exit 5");
  EXPECT_NO_THROW(install());
  install_recorder("launchctl", "printf denied >&2; exit 1");
  EXPECT_EQ(error_of(install), "launchctl bootstrap failed: denied");
  test::unset_env("HOME");
  EXPECT_EQ(error_of(install), "no HOME");
}

}  // namespace
}  // namespace reva::platform

#include <csignal>
#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "support/desk.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"

namespace reva::test {
namespace {

using namespace std::chrono_literals;

bool running(pid_t pid) { return lists::contains(processes_of_this_test(), pid, &Running::pid); }

/// The id that a stand-in wrote to the file, once it has.
pid_t pid_in(const fs::path& file) {
  const auto written = [&] {
    return text::parse<pid_t>(text::trim(files::try_read(file).value_or("")));
  };
  EXPECT_TRUE(eventually([&] { return written().has_value(); })) << file;
  return written().value_or(0);
}

class Opener : public testing::Test {
 protected:
  Json exported() { return desk.call("export_profile"); }

  Desk desk;
};

// A file manager that the opener runs in the foreground, and an editor opened from it in a session
// of its own, are the learner's: neither the quit, nor a crash, nor the next start's sweep ends
// them.
TEST_F(Opener, WhatTheLearnerOpenedOutlivesTheDeskHoweverItEnds) {
  allow_program("setsid");
  install_script("xdg-open", R"(echo $$ > "$HOME/manager.pid"
setsid sh -c 'echo $$ > "$HOME/editor.pid"; exec sleep 600' </dev/null >/dev/null 2>&1 &
exec sleep 600)");
  desk.send("reveal_export", {{"path", exported()["path"]}});
  const pid_t manager = pid_in(home() / "manager.pid");
  const pid_t editor = pid_in(home() / "editor.pid");
  const auto both_run_on = [&] {
    // Past the moment at which anything of the desk's would have ended them.
    std::this_thread::sleep_for(3s);
    return running(manager) && running(editor);
  };

  EXPECT_EQ(desk.quit(), 0);
  EXPECT_TRUE(both_run_on()) << "after the quit";
  desk.restart();
  desk.call("export_profile");
  desk.kill();
  EXPECT_TRUE(both_run_on()) << "after a kill";
  desk.restart();
  desk.call("export_profile");
  EXPECT_TRUE(both_run_on()) << "after the next start";
  for (const pid_t pid : {manager, editor}) ::kill(pid, SIGKILL);
}

// A busy machine can keep an opener starting for longer than a file manager takes to show up;
// its failure is still the learner's answer.
TEST_F(Opener, AnOpenerThatFailsLateIsStillReported) {
  install_script("xdg-open", "sleep 2.5; exit 3");
  const auto path = exported()["path"].get<std::string>();
  EXPECT_THAT(desk.rejection("reveal_export", {{"path", path}}),
              testing::StartsWith("No file manager is there to show it. The file is in ~/"));
}

}  // namespace
}  // namespace reva::test

#include <csignal>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "storage/setup.hpp"
#include "support/database.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"
#include "system/processes/minder.hpp"

namespace reva::process {
namespace {

using namespace std::chrono_literals;

/// On a desk that is set up, where a test that names no runner takes the desk's tutor.
class DeskChildren : public test::WithDatabase {
 protected:
  DeskChildren() { db::mark_set_up(db); }

  /// Starts a connection test whose tutor runs `script`, and waits until it has said "ready" to
  /// the file `ready`.
  static void start_a_call(test::Desk& desk, std::string_view script) {
    for (const auto* program : {"sleep", "date"}) test::allow_program(program);
    test::install_script("claude", script);
    fs::remove(test::home() / "ready");
    desk.send("test_agent_connection");
    ASSERT_TRUE(test::eventually([] { return files::exists(test::home() / "ready"); }));
  }

  static std::vector<std::string> left_running() {
    return lists::map(test::processes_of_this_test(), &test::Running::command_line);
  }
};

TEST_F(DeskChildren, ATutorHasItsWholeGraceAfterACrashEvenWhereItWritesToItsOutput) {
  // Its clean-up writes to the output that the desk no longer reads, and takes a while.
  constexpr auto tutor = R"(log="$HOME/log"
    trap 'date >> "$log"; echo cleaning; echo cleaning >&2; sleep 0.3; echo done >> "$log"; exit' TERM
    touch "$HOME/ready"
    while :; do sleep 0.05; done)";
  // However many of its helpers die with the desk, as a crash, `killall -9` or the system's
  // killing of one of them leaves it.
  const std::pair<std::string_view, std::vector<std::string_view>> kills[]{
      {"the desk", {}},
      {"the desk and its minders", {minder_name}},
      {"the desk, its watcher and its minders", {minder_name, "vellacord-watch"}}};
  for (const auto& [killed, helpers] : kills) {
    for (int run = 0; run < 10; ++run) {
      SCOPED_TRACE(fmt::format("{}, run {}", killed, run));
      fs::remove(test::home() / "log");
      test::Desk desk;
      start_a_call(desk, tutor);
      // Stopped first, so that all of them die before any of them can answer another's end.
      ::kill(desk.pid(), SIGSTOP);
      for (const auto& running : test::processes_of_this_test()) {
        if (running.parent == desk.pid() &&
            lists::contains(helpers, text::trim(running.command_line))) {
          ::kill(running.pid, SIGKILL);
        }
      }
      desk.kill();
      ASSERT_TRUE(test::eventually([&] { return left_running().empty(); }, 3s))
          << text::join(left_running(), "\n");
      const auto written = files::try_read(test::home() / "log").value_or("");
      const auto log = text::lines(written);
      ASSERT_EQ(log.size(), 2u) << "the clean-up was cut short, or run twice: " << written;
      EXPECT_EQ(log.back(), "done");
    }
  }
}

}  // namespace
}  // namespace reva::process

#include "kills/trials.hpp"

#include <csignal>
#include <iostream>
#include <optional>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/env.hpp"
#include "base/error.hpp"
#include "storage/sqlite.hpp"
#include "support/study.hpp"

namespace reva::test::kills {
namespace {

struct Run {
  int kills = 20;
  std::uint64_t seed = std::random_device{}();
};

/// Read before the first test empties the environment.
const Run run = [] {
  Run read;
  if (const auto kills = env::get("VELLACORD_KILLS")) read.kills = std::stoi(*kills);
  if (const auto seed = env::get("VELLACORD_KILL_SEED")) read.seed = std::stoull(*seed);
  // A desk that is killed while it is being written to must not take the trials with it.
  std::signal(SIGPIPE, SIG_IGN);
  return read;
}();

}  // namespace

Trials::Trials(std::string_view workload, double share)
    : count_(std::max(1, static_cast<int>(run.kills * share + 0.5))), random_(run.seed) {
  // Each workload draws from a stream of its own, so that one replays without the others.
  random_.discard(std::hash<std::string_view>{}(workload) % 1024);
  std::cout << fmt::format("kill trials of {}: {} kills, seed {}\n", workload, count_, run.seed)
            << std::flush;
  testing::Test::RecordProperty("seed", std::to_string(run.seed));
}

std::chrono::milliseconds Trials::moment(std::chrono::milliseconds latest) {
  return std::chrono::milliseconds{
      std::uniform_int_distribution<std::int64_t>{0, latest.count()}(random_)};
}

bool kill_during(Desk& desk, std::chrono::milliseconds after, const std::function<void()>& work) {
  const pid_t group = desk.pid();
  // The desk's process is not reaped before `Desk::kill`, so its group id can't be reused.
  std::jthread killer{[&] {
    std::this_thread::sleep_for(after);
    ::kill(-group, SIGKILL);
  }};
  bool cut = false;
  try {
    work();
  } catch (const Refusal&) {
    // A refusal is an answer, and no desk refuses because it was killed.
    killer.join();
    desk.kill();
    throw;
  } catch (const std::runtime_error& ended) {
    // The reads and writes of a killed desk fail so; anything else is the workload's own fault.
    const std::string_view what = ended.what();
    if (!what.starts_with("the desk has ended") && !what.starts_with("the desk no longer reads")) {
      killer.join();
      desk.kill();
      throw;
    }
    cut = true;
  } catch (...) {
    killer.join();
    desk.kill();
    throw;
  }
  killer.join();
  desk.kill();
  return cut;
}

Json todays_lesson(Desk& desk, std::string_view course) {
  try {
    return start_lesson(desk, course);
  } catch (const Refusal& finished) {
    if (!std::string_view{finished.what()}.contains("use revisit")) throw;
    return start_lesson(desk, course, {{"revisit", true}});
  }
}

void expect_sound_database() {
  Connection db{Desk::database_file(), Connection::Mode::ReadOnly};
  EXPECT_EQ(db.one<std::string>("SELECT group_concat(integrity_check, '; ') FROM "
                                "pragma_integrity_check"),
            "ok");
  EXPECT_EQ(db.one<std::int64_t>("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

}  // namespace reva::test::kills

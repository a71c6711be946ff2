// The window's answers while the five-year profile's archive is previewed and restored.

#include <thread>

#include <gtest/gtest.h>

#include "base/files.hpp"
#include "bench/processes.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/desk.hpp"

namespace reva::bench {
namespace {

using test::Desk;

/// As often as the interface asks while it waits.
constexpr std::chrono::milliseconds poll_every{250};
const int idle_polls = sized(20, 4);

/// Asks for the window's state every so often until the call has been answered.
void poll_until_answered(Desk& desk, std::uint64_t call, Samples& answers, double& slowest) {
  while (!desk.answered(call)) {
    const double taken = milliseconds([&] { desk.call("get_app_state"); });
    answers.add(taken);
    slowest = std::max(slowest, taken);
    std::this_thread::sleep_for(poll_every);
  }
  desk.reply(call);
}

TEST(ArchiveInTheBackground, BackEnd) {
  install(Profile::FiveYears);
  Desk desk;
  const Json archive{
      {"document", files::read(desk.call("export_profile").at("path").get<std::string>())}};

  Samples idle;
  for (int poll = 0; poll < idle_polls; ++poll) {
    idle.add(milliseconds([&] { desk.call("get_app_state"); }));
    std::this_thread::sleep_for(poll_every);
  }

  Samples busy;
  double slowest = 0;
  poll_until_answered(desk, desk.send("inspect_archive", archive), busy, slowest);
  poll_until_answered(desk, desk.send("import_profile", archive), busy, slowest);

  const double idle_time = idle.percentile(95);
  const double busy_time = busy.percentile(95);
  fmt::print(
      "get_app_state: {:.1f} ms idle, {:.1f} ms while the archive is read ({:.0f} ms at the "
      "slowest)\n",
      idle_time, busy_time, slowest);
  report({"`get_app_state` while an archive is previewed and restored (95th percentile)", "",
          fmt::format("{:.2f} times ({:.1f} against {:.1f} ms)", busy_time / idle_time, busy_time,
                      idle_time),
          "2 times the idle desk's", busy_time <= 2 * idle_time});
}

}  // namespace
}  // namespace reva::bench

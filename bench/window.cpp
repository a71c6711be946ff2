// The rows of the desktop program. It is launched in turn with an empty web-view window, on one
// private display and session bus, so that whatever else the machine does weighs on both.

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "bench/processes.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/bus.hpp"
#include "support/sandbox.hpp"
#include "window/screen.hpp"

namespace reva::bench {
namespace {

const int launches = sized(11, 1);
/// For the first screen to be drawn, and the splash window's process to end.
const std::chrono::seconds settling_time{sized(3, 1)};

struct Program {
  std::string_view name;
  /// What it logs once its window is there.
  std::string_view ready;
};

/// The main window is shown when its page has loaded and has the state of the desk.
constexpr Program desk{"vellacord-desk", "splash handoff complete"};
constexpr Program empty_window{"empty-window", "page loaded"};

struct Cost {
  Samples launch;
  Samples megabytes;
};

void launch(const Program& program, Cost& cost) {
  std::optional<test::Service> running;
  cost.launch.add(milliseconds([&] {
    running.emplace(process::Command{.program = test::build_folder() / program.name,
                                     .environment{{"VELLACORD_LOG", "info"}}});
    if (!test::eventually([&] { return running->output().contains(program.ready); })) {
      throw Refusal("{} did not open its window:\n{}", program.name, running->output());
    }
  }));
  std::this_thread::sleep_for(settling_time);
  cost.megabytes.add(group_megabytes(running->child().pid()));
}

struct Comparison {
  double ratio(Samples Cost::*figure) const {
    return (of_desk.*figure).median() / (of_empty.*figure).median();
  }

  std::string written(Samples Cost::*figure, std::string_view unit) const {
    return fmt::format("{:.2f} times ({:.0f} against {:.0f} {})", ratio(figure),
                       (of_desk.*figure).median(), (of_empty.*figure).median(), unit);
  }

  Cost of_desk;
  Cost of_empty;
};

Comparison compare(Profile profile) {
  install(profile);
  Comparison costs;
  for (int round = 0; round < launches; ++round) {
    launch(empty_window, costs.of_empty);
    launch(desk, costs.of_desk);
  }
  return costs;
}

TEST(Speed, Window) {
  const test::Screen screen;
  // As in a desktop session, where the desk looks up its keys and shows its notifications.
  const test::Keyring keyring;
  const Comparison fresh = compare(Profile::New);
  const Comparison aged = compare(Profile::FiveYears);
  const auto report_ratio = [&](std::string what, Samples Cost::*figure, std::string_view unit,
                                double limit) {
    report({std::move(what), fresh.written(figure, unit), aged.written(figure, unit),
            fmt::format("{} times an empty web-view window", limit),
            std::max(fresh.ratio(figure), aged.ratio(figure)) <= limit});
  };

  report_ratio("launch to a usable main window", &Cost::launch, "ms", 1.1);
  report_ratio("memory of the idle desk, all processes", &Cost::megabytes, "MB", 1.1);
}

}  // namespace
}  // namespace reva::bench

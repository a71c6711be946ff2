/*
 * Compares starting and awaiting a program through process::Child with a bare posix_spawn of it,
 * and measures the memory of the process standing between the desk and a running child. Both
 * timings run /bin/true to its end, so their ratio shows what the wrapper adds. For the memory,
 * the test process plays the desk: it fills a large block before the start, rewrites it
 * afterwards, and then looks up the child's parent.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "bench/processes.hpp"
#include "bench/report.hpp"
#include "system/processes/child.hpp"
#include "system/processes/ending.hpp"

extern char** environ;

namespace reva::bench {
namespace {

using namespace std::chrono_literals;

const int starts = sized(200, 10);
const std::size_t rewritten = sized<std::size_t>(100 << 20, 8 << 20);

Samples child_starts() {
  Samples samples;
  for (int start = 0; start < starts; ++start) {
    samples.add(milliseconds([] {
      const process::Child child{{"/bin/true"}, {}};
      child.wait_for(10s);
    }));
  }
  return samples;
}

Samples plain_spawns() {
  Samples samples;
  for (int start = 0; start < starts; ++start) {
    samples.add(milliseconds([] {
      char program[] = "/bin/true";
      char* const argv[] = {program, nullptr};
      pid_t pid = 0;
      if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) {
        ::waitpid(pid, nullptr, 0);
      }
    }));
  }
  return samples;
}

pid_t parent_of(pid_t pid) {
  const auto status = process::status_of(pid);
  return status ? status->parent : 0;
}

/// The private memory of a running child's minder once the desk has rewritten `rewritten` bytes.
double minder_megabytes() {
  // Written once before the start, as a desk's memory is, and rewritten while the child runs.
  const std::unique_ptr<char[]> memory{new char[rewritten]};
  std::memset(memory.get(), 1, rewritten);
  const process::Child child{{"/bin/sleep", {"30"}}, {}};
  // Memory shared by a fork is copied once either side writes to it. A minder still holding the
  // desk's pages would be left with the old ones as its own, about 100 MB in a full run.
  std::memset(memory.get(), 2, rewritten);
  const pid_t minder = parent_of(child.pid());
  // When the child's parent is this very process, there is no minder and the figure is 0.
  return minder == ::getpid() ? 0 : private_megabytes(minder);
}

TEST(Children, BackEnd) {
  const double child = child_starts().median();
  const double spawned = plain_spawns().median();
  report({"a child's start, beside `posix_spawn` of the same program",
          fmt::format("{:.2f} times ({:.1f} against {:.1f} ms)", child / spawned, child, spawned),
          "", "2 times", child <= 2 * spawned});
  const double minder = minder_megabytes();
  report({fmt::format("a minder's private memory while the desk rewrites {} MB", rewritten >> 20),
          fmt::format("{:.1f} MB", minder), "", "2 MB", minder < 2});
}

}  // namespace
}  // namespace reva::bench

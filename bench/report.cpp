/*
 * Gathers the benchmarks' rows while the tests run, and prints them as one Markdown table when
 * GoogleTest tears its environments down, followed by the machine's cores and load. The stopwatch
 * and the percentiles behind the figures are here too.
 */
#include "bench/report.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace reva::bench {
namespace {

std::vector<Row> rows;

class Table final : public testing::Environment {
  void TearDown() override {
    fmt::print("\n| what | new profile | five years | goal | met |\n|---|---|---|---|---|\n");
    for (const auto& row : rows) {
      fmt::print("| {} | {} | {} | {} | {} |\n", row.what, row.on_new_profile, row.on_five_years,
                 row.goal, row.met ? "yes" : "**no**");
    }
    double load = 0;
    ::getloadavg(&load, 1);
    fmt::print("\nOn {} cores, at a load of {:.1f}.\n\n", std::thread::hardware_concurrency(),
               load);
    if (short_run()) fmt::print("A short run, whose figures say nothing of the goals.\n\n");
  }
};

// GoogleTest owns the environment and deletes it. The variable is there only so that the
// registration happens during static initialisation.
[[maybe_unused]] const auto* const table = testing::AddGlobalTestEnvironment(new Table);

}  // namespace

bool short_run() {
  // A local static, as constants in other files call this while they are being initialised.
  static const bool asked = std::getenv("VELLACORD_BENCH_SHORT") != nullptr;
  return asked;
}

double milliseconds(const std::function<void()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double, std::milli>{Clock::now() - start}.count();
}

double Samples::percentile(std::size_t share) const {
  auto sorted = values_;
  std::ranges::sort(sorted);
  // The nearest rank, rounded up: the median of 11 values is (550 + 99) / 100 = 6, the sixth
  // smallest, and of two values the smaller. Without values the rank is 0 and at() throws.
  const std::size_t rank = (sorted.size() * share + 99) / 100;
  return sorted.at(rank - 1);
}

void report(Row row) { rows.push_back(std::move(row)); }

}  // namespace reva::bench

#include "builder/jobs.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "builder/heartbeat.hpp"

namespace reva::class_builder {
namespace {

using testing::ElementsAre;
using testing::Optional;

TEST(BuilderJobs, OneJobToAClassUntilItsGuardEnds) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  {
    const auto guard = jobs.begin("custom-rust", "review", "Rust");
    EXPECT_THAT(jobs.working("custom-rust"), Optional(std::string{"review"}));
    EXPECT_THROW(
        {
          try {
            (void)jobs.begin("custom-rust", "draft", "Rust");
          } catch (const Refusal& refusal) {
            EXPECT_STREQ(refusal.what(), "the tutor is already working on this class");
            throw;
          }
        },
        Refusal);
    // The refused request left the running job as it was.
    EXPECT_THAT(jobs.working("custom-rust"), Optional(std::string{"review"}));
    const auto other = jobs.begin("custom-go", "draft", "Go");
    EXPECT_THAT(jobs.working("custom-go"), Optional(std::string{"draft"}));
  }
  EXPECT_EQ(jobs.working("custom-rust"), std::nullopt);
  EXPECT_EQ(jobs.working("custom-go"), std::nullopt);
}

TEST(BuilderJobs, FocusBelongsToTheRunningJobAlone) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  jobs.focus("custom-rust", 3);
  EXPECT_EQ(jobs.working_at("custom-rust"), std::nullopt);
  {
    auto guard = jobs.begin("custom-rust", "fix", "Rust");
    EXPECT_EQ(jobs.working_at("custom-rust"), std::nullopt);
    jobs.focus("custom-rust", 2);
    EXPECT_THAT(jobs.working_at("custom-rust"), Optional(2u));
    auto moved = std::move(guard);
  }
  const auto again = jobs.begin("custom-rust", "fix", "Rust");
  EXPECT_EQ(jobs.working_at("custom-rust"), std::nullopt);
}

TEST(BuilderJobs, RacingRequestsForOneClassLetExactlyOneIn) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  std::atomic<int> admitted = 0;
  std::atomic<bool> go = false;
  std::vector<std::jthread> racers;
  std::mutex hold;
  std::vector<JobGuard> guards;
  for (int i = 0; i < 8; ++i) {
    racers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      try {
        auto guard = jobs.begin("custom-rust", "draft", "Rust");
        ++admitted;
        const std::lock_guard keep{hold};
        guards.push_back(std::move(guard));
      } catch (const Refusal&) {
      }
    });
  }
  go = true;
  racers.clear();
  EXPECT_EQ(admitted, 1);
}

struct Heard {
  std::mutex mutex;
  std::vector<std::string> lines;
  execution_log::Feed feed{[this](execution_log::Reported reported) {
    const std::lock_guard held{mutex};
    lines.push_back(reported.line);
  }};
};

TEST(Heartbeat, SaysALineEachIntervalWhileTheJobRunsAndNoneAfter) {
  Heard heard;
  const auto result = with_heartbeat(
      heard.feed, "drafting",
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds{260});
        return 7;
      },
      std::chrono::milliseconds{100});
  EXPECT_EQ(result, 7);
  std::vector<std::string> said;
  {
    const std::lock_guard held{heard.mutex};
    said = heard.lines;
  }
  ASSERT_GE(said.size(), 1u);
  EXPECT_LE(said.size(), 2u);
  for (const auto& line : said) {
    EXPECT_EQ(line, "class builder: still drafting (0s); a whole course takes a few minutes");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds{250});
  const std::lock_guard held{heard.mutex};
  EXPECT_EQ(heard.lines.size(), said.size());
}

TEST(Heartbeat, AShortJobSaysNothingAndItsErrorPassesThrough) {
  Heard heard;
  EXPECT_THROW(with_heartbeat(heard.feed, "reviewing", []() -> int { throw Refusal{"no"}; }),
               Refusal);
  std::this_thread::sleep_for(std::chrono::milliseconds{20});
  const std::lock_guard held{heard.mutex};
  EXPECT_TRUE(heard.lines.empty());
}

}  // namespace
}  // namespace reva::class_builder

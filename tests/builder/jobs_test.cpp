#include "builder/jobs.hpp"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/text.hpp"
#include "builder/heartbeat.hpp"

namespace reva::class_builder {
namespace {

using testing::ElementsAre;
using testing::Optional;

const JobClass rust{"custom-rust", "2026-03-02T09:00:00.000000001+00:00"};
const JobClass go{"custom-go", "2026-03-02T09:01:00+00:00"};

TEST(BuilderJobs, OneJobToAClassUntilItsGuardEnds) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  {
    const auto guard = jobs.begin(rust, "review", "Rust");
    EXPECT_THAT(jobs.working(rust), Optional(std::string{"review"}));
    EXPECT_THROW(
        {
          try {
            (void)jobs.begin(rust, "draft", "Rust");
          } catch (const Refusal& refusal) {
            EXPECT_STREQ(refusal.what(), "the tutor is already working on this class");
            throw;
          }
        },
        Refusal);
    // The refused request left the running job as it was.
    EXPECT_THAT(jobs.working(rust), Optional(std::string{"review"}));
    const auto other = jobs.begin(go, "draft", "Go");
    EXPECT_THAT(jobs.working(go), Optional(std::string{"draft"}));
  }
  EXPECT_EQ(jobs.working(rust), std::nullopt);
  EXPECT_EQ(jobs.working(go), std::nullopt);
}

TEST(BuilderJobs, FocusBelongsToTheRunningJobAlone) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  {
    auto guard = jobs.begin(rust, "fix", "Rust");
    EXPECT_EQ(jobs.working_at(rust), std::nullopt);
    guard.focus(2);
    EXPECT_THAT(jobs.working_at(rust), Optional(2u));
    auto moved = std::move(guard);
  }
  const auto again = jobs.begin(rust, "fix", "Rust");
  EXPECT_EQ(jobs.working_at(rust), std::nullopt);
}

// An own class's id is given again once the class is deleted: the class made again under it is
// another, which takes work at once, and the job of the deleted one, however long it takes to
// end, neither blocks it nor takes its entry away. A deletion stops its own class's job alone.
TEST(BuilderJobs, AJobEndsWithItsClassAndLeavesAClassMadeAgainUnderItsIdAlone) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  auto drafting = jobs.begin(rust, "draft", "Rust");
  const auto other = jobs.begin(go, "review", "Go");

  auto cut = jobs.end_with_class(rust);
  ASSERT_TRUE(cut.has_value());
  EXPECT_EQ(jobs.working(rust), std::nullopt);
  EXPECT_FALSE(drafting.stop().stop_requested());
  cut->request_stop();
  EXPECT_TRUE(drafting.stop().stop_requested());
  EXPECT_FALSE(other.stop().stop_requested());
  EXPECT_THAT(jobs.working(go), Optional(std::string{"review"}));
  EXPECT_EQ(jobs.end_with_class(rust), std::nullopt);

  const JobClass rust_again{rust.id, "2026-03-02T09:00:00.000000002+00:00"};
  const auto redrafting = jobs.begin(rust_again, "draft", "Rust");
  drafting.focus(4);
  drafting.end();
  EXPECT_THAT(jobs.working(rust_again), Optional(std::string{"draft"}));
  EXPECT_EQ(jobs.working_at(rust_again), std::nullopt);
  EXPECT_FALSE(redrafting.stop().stop_requested());
}

// The request's own stop and the desk's both reach the tutor, whichever comes.
TEST(BuilderJobs, AJobStopsWithItsRequestAndWithTheDesk) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  std::stop_source request;
  const auto asked = jobs.begin(rust, "draft", "Rust", request.get_token());
  const auto quitting = jobs.begin(go, "draft", "Go");
  request.request_stop();
  EXPECT_TRUE(asked.stop().stop_requested());
  EXPECT_FALSE(quitting.stop().stop_requested());
  work.stop_all();
  EXPECT_TRUE(quitting.stop().stop_requested());
}

// The class's name is the learner's: a refusal that waits for its job quotes it cut, with its
// line breaks, escapes and reordering characters written out, and offers no control to stop it.
TEST(BuilderJobs, TheWorkNamesItsClassAsARefusalQuotesIt) {
  WorkUnderWay work;
  BuilderJobs jobs{work};
  const std::string typed = "Rust\n\x1b[2J\u202Eevil" + std::string(5000, 'r');
  {
    const auto guard = jobs.begin(rust, "draft", typed);
    const auto named = work.first().value();
    EXPECT_EQ(named.what, "The tutor is drafting “Rust\\u000a\\u001b[2J\\u202eevil" +
                              std::string(text::quoted_chars - 14, 'r') + "…”");
    EXPECT_EQ(named.way_out, std::nullopt);
  }
  const auto plain = jobs.begin(go, "bank", "Go — für Anfänger");
  EXPECT_EQ(work.first().value().what,
            "The tutor is writing the question bank of “Go — für Anfänger”");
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

#include "base/log.hpp"

#include <gmock/gmock.h>

namespace reva {
namespace {

TEST(Log, TheLongestMatchingTargetDecides) {
  constexpr auto filter = "agents::runner=off, WARN ,agents=debug,focus";
  EXPECT_EQ(log::level_for(filter, "storage::open"), log::Level::Warn);
  EXPECT_EQ(log::level_for(filter, "agents::store"), log::Level::Debug);
  EXPECT_EQ(log::level_for(filter, "agents::runner"), log::Level::Off);
  EXPECT_EQ(log::level_for(filter, "focus::alarm"), log::Level::Trace);
}

TEST(Log, ALineNamesAnAddressWithoutItsPassword) {
  testing::internal::CaptureStderr();
  log::warn("no answer through {}", "http://learner:S3cretPass@proxy:3128");
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::EndsWith("no answer through http://learner:***@proxy:3128\n"));
}

// A value given from outside, an id from a page or an archive, writes no line of its own.
TEST(Log, ALineQuotesAGivenValueOnItsOwnLine) {
  testing::internal::CaptureStderr();
  log::warn("audio for {}: failed",
            "s1\n[2026-03-01T09:00:00Z error forged::line] \x1b[2Jnot ours");
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::EndsWith(
                  "audio for s1\\u000a[2026-03-01T09:00:00Z error forged::line] \\u001b[2Jnot "
                  "ours: failed\n"));
}

}  // namespace
}  // namespace reva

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

}  // namespace
}  // namespace reva

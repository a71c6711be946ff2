#include "platform/single_instance.hpp"

#include <future>

#include <gtest/gtest.h>

#include "support/sandbox.hpp"

namespace reva::platform {
namespace {

TEST(SingleInstance, ALaunchReachesTheRunningDeskOrWaitsForOneThatQuits) {
  const auto launch = [] { return SingleInstance::claim(test::home() / "data").has_value(); };
  auto first = SingleInstance::claim(test::home() / "data");
  ASSERT_TRUE(first);
  EXPECT_FALSE(launch()) << "while the first is still starting";
  {
    std::atomic<int> launches = 0;
    const auto listener = first->listen([&] { ++launches; });
    EXPECT_FALSE(launch());
    EXPECT_TRUE(test::eventually([&] { return launches == 2; }));
  }
  auto next = std::async(std::launch::async, launch);
  first.reset();
  EXPECT_TRUE(next.get());
}

}  // namespace
}  // namespace reva::platform

#include "platform/clock.hpp"

#include <thread>

#include <gmock/gmock.h>

namespace reva::platform {
namespace {

using namespace std::chrono_literals;

// A machine that sleeps cannot be had here, so only the pace of the awake machine is seen.
TEST(Clock, KeepsThePaceOfTheSteadyClockWhileTheMachineIsAwake) {
  const auto steady_began = std::chrono::steady_clock::now();
  const Moment began = clock().now();
  std::this_thread::sleep_for(300ms);
  const Moment::duration passed = clock().now() - began;
  const auto steady_passed = std::chrono::steady_clock::now() - steady_began;
  EXPECT_GE(passed, 300ms);
  EXPECT_LT(std::chrono::abs(passed - steady_passed), 20ms);
}

}  // namespace
}  // namespace reva::platform

#include "system/tasks.hpp"

#include <gmock/gmock.h>

#include "base/error.hpp"
#include "base/scope_exit.hpp"
#include "system/gate.hpp"

namespace reva {
namespace {

using namespace std::chrono_literals;

TEST(Tasks, QuittingWakesAndJoinsEveryTask) {
  Gate gate;
  const auto held = gate.try_enter();
  EXPECT_FALSE(gate.try_enter());

  std::atomic<int> ended = 0;
  Tasks tasks;
  tasks.start("sleeper", [&](std::stop_token stop) { ended += !sleep_for(stop, 1h); });
  tasks.start("waiter", [&](std::stop_token stop) {
    const ScopeExit count{[&] { ++ended; }};
    const auto pass = gate.enter(stop);
  });
  tasks.start("thrower", [](std::stop_token) { throw Refusal("This is only logged."); });
  tasks.stop_and_join();

  EXPECT_EQ(ended, 2);
  EXPECT_FALSE(tasks.start("late", [](std::stop_token) { ADD_FAILURE(); }));
}

}  // namespace
}  // namespace reva

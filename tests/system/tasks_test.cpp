/*
 * Two tests of how Tasks ends its work. A stop must wake tasks that sleep or wait at a gate, get
 * past one that throws, and turn away later starts. The callback given at construction must run
 * once for each task, after the task's captures are gone.
 */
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
  // With the pass held here, the waiter can leave enter only through its stop token.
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

TEST(Tasks, AfterEachRunsOnceTheWorkAndWhatItHeldAreGone) {
  std::atomic<int> held = 0;
  std::atomic<int> after = 0;
  std::atomic<int> held_after = 0;
  {
    Tasks tasks{[&] {
      // Read before after is raised, since ended() returns once that count is reached.
      held_after += held;
      ++after;
    }};
    const auto holding = [&] {
      ++held;
      // A shared_ptr built from null still runs its deleter, so held counts the live captures.
      return std::shared_ptr<void>{nullptr, [&](void*) { --held; }};
    };
    // One at a time, so that each is alone when its own ends.
    const auto ended = [&](int count) {
      while (after < count) std::this_thread::sleep_for(1ms);
    };
    tasks.start("done", [kept = holding()](std::stop_token) {});
    ended(1);
    tasks.start("thrower", [kept = holding()](std::stop_token) { throw Refusal("Only logged."); });
    ended(2);
    tasks.start("sleeper", [kept = holding()](std::stop_token stop) { sleep_for(stop, 1h); });
  }
  EXPECT_EQ(after, 3);
  EXPECT_EQ(held_after, 0);
}

}  // namespace
}  // namespace reva

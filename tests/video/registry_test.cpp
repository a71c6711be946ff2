/*
 * Puts a job registry through admission, stops, holds and quitting, and compares the exact refusal
 * texts. The fixture gives each test a registry of its own. A registration, a flow hold or a tools
 * hold keeps its place while the object lives, so the inner blocks and the resets mark the moment
 * it is given back. In the last two quit tests a second thread ends the stage while the test
 * thread waits inside the registry.
 */
#include "video/jobs/registry.hpp"

#include <csignal>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <unistd.h>

#include "system/processes/child.hpp"

namespace reva::video::jobs {
namespace {

using namespace std::chrono_literals;
using enum StopKind;

class Registry : public testing::Test {
 protected:
  // ADD_FAILURE doesn't leave the function, and a refusal holds no registration to return, so the
  // process aborts.
  auto admit(const std::string& take, const std::string& stage = "plan") {
    auto admitted = registry.register_stage(take, stage, Seconds{0.05});
    if (auto* refused = std::get_if<std::string>(&admitted)) {
      ADD_FAILURE() << *refused;
      std::abort();
    }
    return std::move(std::get<0>(admitted));
  }

  // An admitted stage lives in the local variant and ends on return, so "(admitted)" leaves no
  // stage behind for the next check.
  std::string refusal_of(const std::string& take) {
    auto admitted = registry.register_stage(take, "review", Seconds{0.05});
    auto* refused = std::get_if<std::string>(&admitted);
    return refused ? *refused : "(admitted)";
  }

  JobRegistry registry{JobRegistry::Waits{100ms, 500ms}};
};

TEST_F(Registry, AdmitsOneStageAtATime) {
  {
    auto [registration, stop] = admit("take-1");
    EXPECT_EQ(refusal_of("take-2"),
              "A video stage is already running (plan). One video is made at a time.");
    registration.started(4242);
    EXPECT_EQ(registry.running()->pgid, 4242);
  }
  EXPECT_FALSE(registry.running());
  EXPECT_EQ(refusal_of("take-2"), "(admitted)");
}

TEST_F(Registry, TheFirstStopWinsInTheSignalAndTheReservation) {
  EXPECT_FALSE(registry.stop(Learner));
  ASSERT_TRUE(registry.reserve_flow("take-1"));
  auto hold = std::get<FlowHold>(registry.hold_flow("take-1"));
  auto [registration, stop] = admit("take-1");
  // Both calls return true, but the later Quit replaces Learner neither in the stage's signal nor
  // in the flow hold.
  EXPECT_TRUE(registry.stop(Learner));
  EXPECT_TRUE(registry.stop(Quit));
  EXPECT_EQ(stop.current(), Learner);
  EXPECT_EQ(hold.stopped(), Learner);
}

TEST_F(Registry, AStopBetweenStagesReachesTheNextStage) {
  auto hold = std::get<FlowHold>(registry.hold_flow("take-1"));
  // No stage is registered here: the hold alone makes stop return true, and it carries the stop to
  // the stage admitted next.
  EXPECT_TRUE(registry.stop(Learner));
  auto [registration, stop] = admit("take-1");
  EXPECT_EQ(stop.current(), Learner);
}

TEST_F(Registry, OneTakeHoldsTheFlow) {
  ASSERT_TRUE(registry.reserve_flow("take-1"));
  // Even the take that holds the reservation can't reserve twice, yet it can still turn that
  // reservation into a hold, once.
  EXPECT_FALSE(registry.reserve_flow("take-1"));
  auto first = registry.hold_flow("take-1");
  ASSERT_TRUE(std::holds_alternative<FlowHold>(first));
  EXPECT_EQ(std::get<std::string>(registry.hold_flow("take-1")),
            "Another video is being made. One video is made at a time.");
  EXPECT_EQ(registry.advancing(), "take-1");
}

TEST_F(Registry, AnUpdateWaitsForATakeBetweenStagesAndThenClosesTheDesk) {
  ASSERT_TRUE(registry.reserve_flow("take-1"));
  EXPECT_EQ(std::get<std::string>(registry.hold_for_update()),
            "A video lesson is being made. Stop it, or let this stage finish, then install the "
            "update.");
  registry.release_flow("take-1");
  {
    auto hold = std::get<UpdateHold>(registry.hold_for_update());
    EXPECT_EQ(refusal_of("take-1"),
              "The desk is installing an update. Start the video again once it has restarted.");
    // Consuming the hold keeps the desk closed past the end of this block, and the refusals change
    // from the update's text to the quitting one.
    std::move(hold).until_restart();
  }
  EXPECT_EQ(refusal_of("take-1"), "The desk is quitting, so no video stage starts.");
  EXPECT_EQ(std::get<std::string>(registry.hold_flow("take-1")),
            "The desk is quitting, so no video stage starts.");
  EXPECT_FALSE(registry.reserve_flow("take-1"));
}

TEST_F(Registry, TheVideoToolsChangeOnlyWithNoTakeInFlightAndHoldEveryTakeMeanwhile) {
  constexpr std::string_view in_flight =
      "A video lesson is being made. Change the video tools once it has stopped.";
  constexpr std::string_view changing =
      "The video tools are being installed or removed. Start the video again once that is done.";
  ASSERT_TRUE(registry.reserve_flow("take-1"));
  EXPECT_EQ(std::get<std::string>(registry.hold_for_tools()), in_flight);
  registry.release_flow("take-1");
  {
    // Between two stages the take holds its flow, and no stage is registered.
    auto between = std::get<FlowHold>(registry.hold_flow("take-1"));
    EXPECT_EQ(std::get<std::string>(registry.hold_for_tools()), in_flight);
  }
  {
    auto tools = std::get<ToolsHold>(registry.hold_for_tools());
    EXPECT_EQ(std::get<std::string>(registry.hold_for_tools()),
              "The video tools are being changed. Wait for that first.");
    EXPECT_EQ(refusal_of("take-1"), changing);
    EXPECT_FALSE(registry.reserve_flow("take-1"));
    EXPECT_EQ(registry.closed(), changing);
    EXPECT_EQ(std::get<std::string>(registry.hold_flow("take-1")), changing);
  }
  // Unlike an update hold kept until restart, a tools hold reopens the desk when it ends.
  EXPECT_EQ(registry.closed(), std::nullopt);
  EXPECT_EQ(refusal_of("take-1"), "(admitted)");
}

TEST_F(Registry, QuitWithNothingRunningAnswersAtOnceAndLeavesTheStopPending) {
  ASSERT_TRUE(registry.reserve_flow("take-1"));
  EXPECT_TRUE(registry.interrupt_all_for_quit());
  // The reservation was made before the quit, and still it can't become a hold until the registry
  // is reopened.
  auto hold = registry.hold_flow("take-1");
  EXPECT_EQ(std::get<std::string>(hold), "The desk is quitting, so no video stage starts.");
  registry.reopen();
  EXPECT_EQ(refusal_of("take-1"), "(admitted)");
}

TEST_F(Registry, QuitWaitsForAStageThatEndsWithinItsGrace) {
  // The optional lets the stage thread end the registration with reset(). The thread is declared
  // later, so it is joined before this is destroyed.
  auto admitted = std::make_optional(admit("take-1"));
  std::jthread stage{[&] {
    ASSERT_EQ(admitted->second.wait_for(5s), Quit);
    admitted.reset();
  }};
  EXPECT_TRUE(registry.interrupt_all_for_quit());
}

TEST_F(Registry, QuitKillsTheGroupOfAStageThatIgnoresItsStop) {
  // The shell's ignored INT is inherited by sleep, so an interrupt ends neither, and the 30 s
  // sleep outlasts the 10 s wait below.
  process::Child child{{.program = "sh", .args = {"-c", "trap '' INT; sleep 30"}}, {}};
  auto admitted = std::make_optional(admit("take-1"));
  admitted->first.started(child.pid());
  std::jthread stage{[&] {
    // The runner ends the registration once its child is gone.
    child.wait_for(10s);
    admitted.reset();
  }};
  EXPECT_TRUE(registry.interrupt_all_for_quit());
  // The registration is reset after the stage thread's own wait for the child, so a wait of 0 ms
  // is enough here.
  EXPECT_EQ(child.wait_for(0ms), -1);
}

}  // namespace
}  // namespace reva::video::jobs

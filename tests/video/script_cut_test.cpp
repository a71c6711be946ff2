// Cutting the script along a ranked cut, and starting a revision of the marked lines.
#include <barrier>
#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "video/flow/script_gate.hpp"
#include "video/takes.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using reva::test::error_of;

// The runner list is a fixed one, with Claude Code eligible for the template tier, so a revision's
// start doesn't depend on what the machine has installed.
struct ScriptCut : video::test::Takes {
  ScriptCut() {
    read_cost_notice();
    eligibility.get_at(std::chrono::steady_clock::now(), true, {},
                       [](const agents::eligibility::Runners&) {
                         return std::vector<agents::eligibility::VideoEligibility>{
                             {.runner = agents::RunnerId::ClaudeCli,
                              .label = "Claude Code",
                              .tiers = {agents::VideoTier::Template},
                              .eligible = true}};
                       });
  }

  // Reads the progress kept in the take's folder, not the row in the database, so a test can check
  // the two separately.
  bool revising(const Loaded& take) { return take.files.progress().revising; }
};

TEST_F(ScriptCut, ACutIsTakenInAnyOrderAndKeepsTheMarksOfTheLinesLeft) {
  auto plan = video::test::plan();
  // This adds a cut of two lines, listed as l4 then l3, beside the cut of l6 that the plan already
  // has.
  plan.script.cuts.push_back({{"l4", "l3"}, 6.0, "The card and the quote say one thing."});
  const auto take = waiting("t1", "script", agents::VideoTier::Template, plan);
  mark_script_lines(ctx, "t1", {{"l6", "too technical"}, {"l2", "warmer, please"}});

  // l3 belongs to a ranked cut but isn't a whole one, so it is refused.
  EXPECT_EQ(error_of([&] { apply_script_cut(ctx, "t1", {"l3"}); }),
            "That isn't one of the script's ranked cuts. Look at the script again.");
  // Spaces around an id are ignored. The mark on l6 goes with its line, and the one on l2 stays.
  const auto cut = apply_script_cut(ctx, "t1", {" l6 "});
  EXPECT_EQ(cut.status + " " + cut.stage, "awaiting script");
  EXPECT_TRUE(cut.voiced);
  EXPECT_THAT(cut.plan->script.lines, Not(Contains(Field(&script::Line::id, "l6"))));
  EXPECT_THAT(cut.marks, ElementsAre(Field(&take::Mark::line_id, "l2")));

  mark_script_lines(ctx, "t1", {{"l3", "shorter"}});
  // The ids are in the other order than in the plan and still match. The new marks replaced the
  // one on l2, so the last mark goes with l3 and the file is removed.
  apply_script_cut(ctx, "t1", {"l3", "l4"});
  EXPECT_FALSE(fs::exists(take.files.folder() / "marks.json"));
}

TEST_F(ScriptCut, TheHookIsNeverCutAndNothingIsVoicedForARefusal) {
  auto plan = video::test::plan();
  // The cut is put in the plan, so it is the rule about the hook that refuses it, not a failed
  // match.
  plan.script.cuts.push_back({{"l1"}, 3.0, "Start at the mechanics."});
  waiting("t1", "script", agents::VideoTier::Template, plan);
  const auto voiced = voice.rendered;
  EXPECT_EQ(error_of([&] { apply_script_cut(ctx, "t1", {"l1"}); }), "The hook is never cut.");
  kiosk = true;
  // l6 is a valid cut, which leaves the lock as the reason for this refusal.
  EXPECT_EQ(error_of([&] { apply_script_cut(ctx, "t1", {"l6"}); }),
            "The desk is locked for study. Cut the lines once the session is over.");
  EXPECT_EQ(voice.rendered, voiced);
  EXPECT_EQ(row("t1").status, "awaiting");
}

TEST_F(ScriptCut, ARevisionNeedsMarksACapLeftAndAFreeDesk) {
  const auto take = waiting("t1");
  EXPECT_EQ(error_of([&] { revise_script(ctx, "t1"); }),
            "Mark the lines to revise, with what is wrong with each, first.");
  // With a mark in place, the refusals that follow come from the cap and the lock.
  mark_script_lines(ctx, "t1", {{"l2", "warmer, please"}});

  // Half a cent of the $5 is left, and that already counts as used up.
  database.lock()->run("UPDATE lesson_video SET spent_usd=4.995 WHERE id='t1'");
  EXPECT_EQ(error_of([&] { revise_script(ctx, "t1"); }),
            "This video has used its $5 cap, so a revision can't run. Edit the lines yourself, or "
            "make a new take with a higher cap.");
  database.lock()->run(
      "UPDATE lesson_video SET runner='codex-cli',cap_usd=NULL,spent_usd=NULL,cap_tokens=900,"
      "spent_tokens=900 WHERE id='t1'");
  EXPECT_THAT(error_of([&] { revise_script(ctx, "t1"); }),
              StartsWith("This video has used its 900 token cap"));

  // The spend is still NULL from the update before, so the cap no longer stands in the way.
  database.lock()->run(
      "UPDATE lesson_video SET runner='claude-cli',cap_usd=5,cap_tokens=NULL,spent_tokens=NULL "
      "WHERE id='t1'");
  kiosk = true;
  EXPECT_EQ(error_of([&] { revise_script(ctx, "t1"); }),
            "The desk is locked for study, so the video paused before its next stage. Resume it "
            "once the session is over.");
  EXPECT_EQ(row("t1").status, "awaiting");
  EXPECT_FALSE(revising(take));

  kiosk = false;
  const auto started = revise_script(ctx, "t1");
  EXPECT_EQ(started.status + " " + started.stage, "running script");
  EXPECT_TRUE(started.revising);
  EXPECT_EQ(registry.advancing(), "t1");
}

TEST_F(ScriptCut, ARevisionThatCantBeRecordedLeavesTheTakeAtItsScript) {
  const auto take = waiting("t1");
  mark_script_lines(ctx, "t1", {{"l2", "warmer, please"}});
  fs::remove_all(take.files.folder() / ".vellacord");
  // A plain file where the folder was makes any write below it fail, and the error names the path.
  files::write_whole(take.files.folder() / ".vellacord", "not a folder");
  EXPECT_THAT(error_of([&] { revise_script(ctx, "t1"); }), HasSubstr(".vellacord"));
  EXPECT_EQ(row("t1").status, "awaiting");
  // A flow left reserved here would keep other videos from starting.
  EXPECT_FALSE(registry.advancing());
}

TEST_F(ScriptCut, TwoRevisionsAtOnceLeaveTheWinnerRevising) {
  for (int round = 0; round < 8; ++round) {
    const auto id = "t" + std::to_string(round);
    const auto take = waiting(id);
    mark_script_lines(ctx, id, {{"l2", "warmer, please"}});
    std::barrier both{2};
    // Each thread writes its own element, so the vector needs no lock.
    std::vector<std::string> outcomes(2);
    auto revise = [&](std::size_t who) {
      both.arrive_and_wait();
      outcomes[who] = error_of([&] { revise_script(ctx, id); });
    };
    {
      std::jthread first{revise, 0};
      std::jthread second{revise, 1};
    }
    // The loser's text isn't fixed, since it depends on how far the winner had come; exactly one
    // call may succeed.
    EXPECT_THAT(outcomes, Contains("(nothing thrown)").Times(1));
    // The loser must not undo the progress that the winner wrote.
    EXPECT_TRUE(revising(take)) << "round " << round;
    // The winner's flow is released and its status set back, so that the next round's take can
    // start.
    registry.release_flow(id);
    set_status(id, "awaiting", "script");
  }
}

}  // namespace
}  // namespace reva::video::flow

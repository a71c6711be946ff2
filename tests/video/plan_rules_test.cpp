// The small rules of the plan passes: the sentences made of findings, a pass's share of a plan
// limit, what a revision may change, and what a revision says when it didn't run.
#include <gmock/gmock.h>

#include "video/fixture.hpp"
#include "video/flow/plan_check.hpp"
#include "video/flow/stages.hpp"
#include "video/flow/unmarked.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using agents::store::RateLimitSummary;

TEST(PlanWords, JoinProblemsAndFindingsWithOneSpaceAndOneFullStop) {
  // A problem with a place gets its line id in front, and one without stands alone.
  EXPECT_EQ(words({{"l2", "Too long."}, {std::nullopt, "No hook."}}), "l2: Too long. No hook.");
  EXPECT_EQ(words({}), "");
  // Spaces and full stops at the ends of a finding are cut before joining, so "  frame f1:
  // Overlaps..  " gives "frame f1: Overlaps", and the sentence gets its own single full stop.
  EXPECT_EQ(check_found({"  frame f1: Overlaps..  ", "frame f2: Too small"}),
            "The check found what would stop the video being assembled: frame f1: Overlaps; frame "
            "f2: Too small. Change those frames, or start a new take.");
}

TEST(PlanUse, CountsWhatThePassAddedInItsWindowOrAllOfANewOne) {
  // The window's name and its reset time together tell whether two readings belong to the same
  // window. Utilization is a share of 1 and the result is in percent: from 0.40 to 0.465 is 6.5.
  // The last argument is when the pass began, on the same clock as resets_at, so 500 lies inside
  // the start's window and 2000 after it.
  const RateLimitSummary start{.window = "five_hour", .resets_at = 1000, .utilization = 0.40};
  const RateLimitSummary later{.window = "five_hour", .resets_at = 1000, .utilization = 0.465};
  const RateLimitSummary renewed{.window = "five_hour", .resets_at = 19000, .utilization = 0.03};
  const RateLimitSummary weekly{.window = "seven_day", .resets_at = 90000, .utilization = 0.5};
  EXPECT_NEAR(stage_plan_use(start, std::nullopt, later, 500), 6.5, 1e-9);
  // The start's window ran out during the pass, so all of the new one is the pass's.
  EXPECT_NEAR(stage_plan_use(start, std::nullopt, renewed, 500), 3, 1e-9);
  // A window that ran out before the pass began tells nothing about it.
  EXPECT_EQ(stage_plan_use(start, std::nullopt, renewed, 2000), 0);
  // The first reading of the pass stands in for a start in another window.
  EXPECT_NEAR(stage_plan_use(weekly, start, later, 500), 6.5, 1e-9);
  // A reading lower than the start gives 0 and not a negative share, and so does an end reading
  // that is absent or has no utilization.
  EXPECT_EQ(stage_plan_use(later, std::nullopt, start, 500), 0);
  EXPECT_EQ(stage_plan_use(start, std::nullopt, std::nullopt, 500), 0);
  EXPECT_EQ(stage_plan_use(start, std::nullopt, RateLimitSummary{.window = "five_hour"}, 500), 0);
}

TEST(Revisions, MayChangeOnlyTheMarkedLinesInPlace) {
  const auto plan = test::plan();
  const std::vector<take::Mark> l3{{"l3", "Shorter."}};
  // Flattens each problem to its place and its message, with a dash where it has no place, so one
  // list checks the place, the words and the order.
  const auto problems = [&](const script::Plan& revised, const std::vector<take::Mark>& marks) {
    std::vector<std::string> out;
    for (const auto& problem : unmarked_changes(plan, revised, marks)) {
      out.push_back(problem.at.value_or("-") + " " + problem.message);
    }
    return out;
  };

  // Both the words and the estimated seconds of a marked line may change. Without the mark the two
  // changes are reported once, for the line as a whole.
  auto reworded = plan;
  reworded.script.lines[2].spoken = "Hits come from memory.";
  reworded.script.lines[2].est_seconds = 9;
  EXPECT_THAT(problems(reworded, l3), IsEmpty());
  EXPECT_THAT(problems(reworded, {}),
              ElementsAre("l3 The revision changed this line, which you didn't mark."));

  // A mark lets a line be reworded but not moved to another chapter. The notes of frame 2 may
  // change because the marked line l3 is in it, while frame 0 holds no marked line.
  auto moved = plan;
  moved.script.lines[2].chapter = "c3";
  moved.storyboard.frames[0].notes = "Another note.";
  moved.storyboard.frames[2].notes = "A note of the marked line's frame.";
  EXPECT_THAT(problems(moved, l3),
              ElementsAre("l3 The revision moved this line to another chapter.",
                          "f1 The revision changed the notes of a frame no marked line is in."));

  // Once the order of the lines or the set of frames differs, one problem is given for the whole,
  // and the swapped lines are not also reported one by one.
  auto reshaped = plan;
  reshaped.script.title = "Another title";
  std::swap(reshaped.script.lines[0], reshaped.script.lines[1]);
  reshaped.storyboard.frames.pop_back();
  EXPECT_THAT(
      problems(reshaped, l3),
      ElementsAre("- The revision changed the title or the hook, which no mark asked for.",
                  "- The revision added, removed or moved lines; it may only rewrite the marked "
                  "lines in place.",
                  "- The revision changed the storyboard's frames, which no mark asked for."));
}

TEST(Revisions, SayWhyTheyDidNotRunAndThatNothingWasLost) {
  Row row;
  const std::string kept = "Your script and your marks are as they were.";
  // A spent budget has its own sentence, and other holds share a general one. In neither case is
  // the text that came with the hold repeated.
  EXPECT_EQ(revision_words(row, Halt::HeldBack{"budget", "Spent."}),
            "The revision didn't run: this month's video budget is spent. " + kept +
                " Ask for it again when it can run.");
  EXPECT_EQ(
      revision_words(row, Halt::HeldBack{"other", "?"}),
      "The revision didn't run: it was held back. " + kept + " Ask for it again when it can run.");
  EXPECT_EQ(revision_words(row, Halt::Stopped{agents::StopKind::Quit}),
            "The desk quit before the revision answered. " + kept);
  EXPECT_EQ(revision_words(row, Halt::Stopped{agents::StopKind::Learner}),
            "You stopped the revision. " + kept);
  EXPECT_EQ(revision_words(row, Halt::Failure{"It broke."}),
            "The revision didn't run. It broke. " + kept);
  // Words that come with the gate stand alone, without the sentence about what was kept.
  EXPECT_EQ(revision_words(row, Halt::AtGate{"script", "Kept as it was."}), "Kept as it was.");
  // From here the halt gives no words of its own, so the row's stop kind and detail make the
  // sentence. The row is changed step by step, and each check builds on what was set before.
  row.stop_kind = "error";
  EXPECT_EQ(revision_words(row, Halt::NoReason{}),
            "The revision stopped before it answered. " + kept);
  row.stop_detail = "The agent ran out of time.";
  EXPECT_EQ(revision_words(row, Halt::Done{std::nullopt}),
            "The revision stopped before it answered. The agent ran out of time. " + kept);
  row.stop_kind = "learner";
  // The detail set above is still in the row, but a stop by the learner leaves it out.
  EXPECT_EQ(revision_words(row, Halt::AtGate{"script", std::nullopt}),
            "You stopped the revision. " + kept);
}

}  // namespace
}  // namespace reva::video::flow

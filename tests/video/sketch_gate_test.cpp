// The sketch gate before any frame is rebuilt: what a change or an approval refuses, and what
// an approval writes; and where a stop leaves a take whose sketch is approved.
#include "video/flow/sketch_gate.hpp"

#include <barrier>
#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "video/flow/stages.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/root.hpp"
#include "video/standin.hpp"
#include "video/takes.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using reva::test::error_of;
using script::Template;

struct SketchGate : video::test::Takes {
  SketchGate() { read_cost_notice(); }

  /// A take at its board, which shows the approved words.
  Loaded at_board(const std::string& id, const script::Plan& plan = video::test::plan()) {
    auto take = waiting(id, "sketch_board", agents::VideoTier::Template, plan);
    video::test::lay_board(take.files, plan);
    return take;
  }

  void found(const take::Files& files, std::vector<hyperframes::Finding> findings) {
    auto board = *frames::board(files.folder());
    board.check.findings = std::move(findings);
    files.write("sketch/board.json", board);
  }
};

TEST_F(SketchGate, AnApprovalRefusesABoardThatIsStaleOrWouldStopTheVideo) {
  const auto take = at_board("t1");
  set_status("t1", "awaiting", "preview");
  EXPECT_EQ(error_of([&] { approve_sketch(ctx, "t1"); }),
            "This take isn't waiting at its sketch board, so its frames can't be changed now.");
  set_status("t1", "awaiting", "sketch_board");

  found(take.files, {{.area = "layout",
                      .code = "overflow",
                      .severity = "error",
                      .message = "The text runs out of its box.",
                      .time = 4.0},
                     {.area = "media",
                      .code = "placeholder_media_url",
                      .severity = "warning",
                      .message = "An image is a placeholder",
                      .time = 7.5},
                     {.area = "layout",
                      .code = "tight",
                      .severity = "warning",
                      .message = "Tight margins.",
                      .time = 1.0}});
  EXPECT_EQ(error_of([&] { approve_sketch(ctx, "t1"); }),
            "The check found what would stop the video being assembled: frame f2: The text runs "
            "out of its box; frame f3: An image is a placeholder. Change those frames, or start a "
            "new take.");

  found(take.files, {});
  take.files.write("sketch/changes.json", frames::Changes{.words = {{"l3", "Hits skip it"}}});
  EXPECT_EQ(error_of([&] { approve_sketch(ctx, "t1"); }),
            "The sketch doesn't show the frames as they are now. Resume the video to sketch them "
            "again.");
  EXPECT_FALSE(fs::exists(take.files.folder() / "sketch/approval.json"));
  EXPECT_EQ(row("t1").stage, "sketch_board");
}

TEST_F(SketchGate, AnApprovalWhileAnotherVideoIsMadeIsRefusedBeforeAnyFileIsRead) {
  const auto take = at_board("t1");
  registry.reserve_flow("t0");
  fs::remove(take.files.folder() / "plan.json");
  EXPECT_EQ(error_of([&] { approve_sketch(ctx, "t1"); }),
            "Another video is being made. One video is made at a time.");
  registry.release_flow("t0");
  EXPECT_EQ(error_of([&] { approve_sketch(ctx, "t1"); }),
            "This take's plan is missing from its folder. Start a new take.");
}

TEST_F(SketchGate, AnApprovedBoardIsClaimedToBeAssembled) {
  const auto take = at_board("t1");
  const auto approved = approve_sketch(ctx, "t1");
  EXPECT_EQ(approved.status + " " + approved.stage, "running assemble");
  EXPECT_TRUE(approved.sketch->approved);
  EXPECT_TRUE(sketch_approved(take.files));
  EXPECT_EQ(registry.advancing(), "t1");
  EXPECT_THAT(changes(), ElementsAre("t1:running@assemble"));
}

TEST_F(SketchGate, TwoApprovalsAtOnceKeepTheWinnersApproval) {
  for (int round = 0; round < 8; ++round) {
    const auto id = "t" + std::to_string(round);
    const auto take = at_board(id);
    std::barrier both{2};
    std::vector<std::string> outcomes(2);
    auto approve = [&](std::size_t who) {
      both.arrive_and_wait();
      outcomes[who] = error_of([&] { approve_sketch(ctx, id); });
    };
    {
      std::jthread first{approve, 0};
      std::jthread second{approve, 1};
    }
    EXPECT_THAT(outcomes, Contains("(nothing thrown)").Times(1));
    EXPECT_TRUE(sketch_approved(take.files)) << "round " << round;
    registry.release_flow(id);
    set_status(id, "awaiting", "assemble");
  }
}

TEST_F(SketchGate, ChangesThatNeedNoRebuildOrCantBeShownWriteNothing) {
  auto plan = video::test::plan();
  plan.script.lines.push_back(video::test::line("l9", "c3", "And that is all.", "The end",
                                                script::VisualKind::Card, std::nullopt,
                                                "Key takeaways"));
  const auto take = at_board("t1", plan);

  const auto same = set_frame_words(ctx, {"t1", "l3", "  Hits   skip the origin "});
  EXPECT_EQ(same.status, "awaiting");
  EXPECT_EQ(set_frame_template(ctx, {"t1", "f3", Template::Card}).status, "awaiting");
  EXPECT_THAT(changes(), IsEmpty());

  const std::pair<std::function<void()>, std::string> refused[] = {
      {[&] {
         set_frame_words(ctx, {"t1", "l9", "Nothing more"});
       },
       "That line isn't on any frame."},
      {[&] {
         set_frame_words(ctx, {"t1", "l42", "Words"});
       },
       "That line isn't in the script."},
      {[&] {
         set_frame_words(ctx, {"t1", "l1", "Six words on a title frame"});
       },
       "The words can't be saved: A title frame's label is at most five words."},
      {[&] {
         set_frame_words(ctx, {"t1", "l2", "Words"});
       },
       "The words can't be saved: A chapter frame shows its chapter alone, so its lines show no "
       "words."},
      {[&] {
         set_frame_template(ctx, {"t1", "f3", Template::Chapter});
       },
       "Frame 3 can't be a chapter frame: A chapter frame shows its chapter alone, so its lines "
       "show no words."},
      {[&] {
         set_frame_template(ctx, {"t1", "f42", Template::Card});
       },
       "That frame isn't in the storyboard."},
  };
  for (const auto& [change, text] : refused) EXPECT_EQ(error_of(change), text);
  EXPECT_FALSE(fs::exists(take.files.folder() / "sketch/changes.json"));

  kiosk = true;
  EXPECT_EQ(error_of([&] {
              set_frame_words(ctx, {"t1", "l3", "Other words"});
            }),
            "The desk is locked for study. Change the frames once the session is over.");
  set_status("t1", "awaiting", "script");
  EXPECT_EQ(error_of([&] {
              set_frame_template(ctx, {"t1", "f3", Template::Title});
            }),
            "This take isn't waiting at its sketch board or its preview, so its frames can't be "
            "changed now.");
}

TEST_F(SketchGate, AChangeAtTheBoardRebuildsItsFrameAndAChangeBackDropsTheOverride) {
  const auto plan = video::test::undrawn_plan();
  const auto take = waiting("t1", "sketch", agents::VideoTier::Template, plan);
  const take::Approval approval{.approved_at = "2026-03-02T10:00:00+00:00",
                                .words = frames::words_of(plan.script)};
  take.files.write("approval.json", approval);
  video::test::StandIn hyperframes;
  studio.chain = hyperframes.toolchain;
  set_status("t1", "running", "sketch");
  {
    auto held = std::get<jobs::FlowHold>(registry.hold_flow("t1"));
    const auto sketched = sketch_stage(ctx, held, row("t1"), take.files, plan, approval);
    ASSERT_EQ(sketched.as<Halt::AtGate>()->stage, "sketch_board");
  }
  set_status("t1", "awaiting", "sketch_board");

  const auto changed = set_frame_words(ctx, {"t1", "l3", "Memory answers hits"});
  EXPECT_EQ(changed.status + " " + changed.stage, "awaiting sketch_board");
  EXPECT_EQ(changed.sketch->changes.words,
            (std::map<std::string, std::string>{{"l3", "Memory answers hits"}}));
  EXPECT_TRUE(frames::current(take.files.folder(), plan, changed.sketch->changes, approval.words));

  const auto back = set_frame_words(ctx, {"t1", "l3", "Hits skip the origin"});
  EXPECT_THAT(back.sketch->changes.words, IsEmpty());
  // A frame put on another template its board offers.
  const auto& frames = back.sketch->board.frames;
  const auto other = std::ranges::find_if(frames, [](const auto& frame) {
    return std::ranges::any_of(frame.allowed, [&](auto which) { return which != frame.template_; });
  });
  ASSERT_NE(other, frames.end());
  const auto which =
      *std::ranges::find_if(other->allowed, [&](auto each) { return each != other->template_; });
  const auto moved = set_frame_template(ctx, {"t1", other->id, which});
  EXPECT_EQ(moved.sketch->changes.templates, (std::map<std::string, Template>{{other->id, which}}));
  EXPECT_THAT(changes(), Contains("t1:running@sketch_board"));
  EXPECT_EQ(row("t1").status, "awaiting");
}

TEST_F(SketchGate, AStopAfterTheSketchWaitsAtTheAssemblyOrThePreview) {
  const auto take = at_board("t1");
  auto stopped = row("t1");
  const auto gate = [&] {
    const auto halt = stopped_after_sketch(stopped, take.files);
    const auto* at = halt.as<Halt::AtGate>();
    return at->stage + ": " + at->detail.value_or("none");
  };
  EXPECT_EQ(gate(),
            "assemble: You stopped the assembly. The sketch stays approved; resume to assemble the "
            "video.");
  take.files.write("assemble/assembly.json",
                   assemble::Assembly{.words = frames::words_of(video::test::plan().script)});
  take.files.write_bytes("out/draft.mp4", "a draft");
  EXPECT_EQ(gate(), "preview: none");
  stopped.stage = "final";
  EXPECT_EQ(gate(),
            "preview: You stopped the final render. The draft is kept; render the final video "
            "when you're ready.");
}

}  // namespace
}  // namespace reva::video::flow

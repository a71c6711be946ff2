// The script gate on a desk with a finished lesson: what each operation refuses, what it writes,
// and what two approvals at once leave behind.
#include "video/flow/script_gate.hpp"

#include <any>
#include <barrier>
#include <functional>
#include <thread>

#include <gmock/gmock.h>

#include "base/files.hpp"
#include "video/frames/root.hpp"
#include "video/take/files.hpp"
#include "video/takes.hpp"
#include "video/voice/manifest.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using agents::VideoTier;
using reva::test::error_of;

// The tests share a base that supplies the context, a counting voice and the kiosk switch; waiting
// puts a finished plan at a gate.
struct ScriptGate : video::test::Takes {
  ScriptGate() { read_cost_notice(); }
};

TEST_F(ScriptGate, MarksAreCheckedInTheirOrderAndReplaceTheEarlierOnesWhole) {
  const auto take = waiting("t1");
  const std::string long_note(500, 'x');
  // Each entry pairs a list of marks with the first refusal it must give. In the first one, the
  // unknown l9 is reported before the empty note on l1, because marks are checked in the order
  // given.
  const std::pair<std::vector<take::Mark>, std::string> refused[] = {
      {{{"l9", "wrong"}, {"l1", ""}}, "Line l9 isn't in the script."},
      {{{"l9\x1b[2J\n", "wrong"}}, "Line l9\\u001b[2J\\u000a isn't in the script."},
      {{{"l1", "one"}, {"l1", "two"}}, "Line l1 is marked twice."},
      {{{"l2", " \n\t "}}, "Say what is wrong with line l2."},
      {{{"l2", long_note + "é"}}, "Keep each note under 500 characters."},
  };
  for (const auto& [marks, text] : refused) {
    EXPECT_EQ(error_of([&] { mark_script_lines(ctx, "t1", marks); }), text);
  }
  EXPECT_FALSE(fs::exists(take.files.folder() / "marks.json"));

  // Notes are trimmed and runs of spaces become one, and the marks keep the order they were given
  // in, l3 before l2.
  const auto marked = mark_script_lines(ctx, "t1", {{"l3", "  too   long "}, {"l2", long_note}});
  EXPECT_THAT(marked.marks, ElementsAre(Field(&take::Mark::note, "too long"),
                                        Field(&take::Mark::note, long_note)));
  EXPECT_EQ(marked.status, "awaiting");
  // An empty list clears the marks and removes their file.
  mark_script_lines(ctx, "t1", {});
  EXPECT_FALSE(fs::exists(take.files.folder() / "marks.json"));
  // Two calls succeeded, so there are two change events; the five refused ones sent none.
  EXPECT_THAT(changes(), ElementsAre("t1:awaiting@script", "t1:awaiting@script"));

  set_status("t1", "awaiting", "sketch");
  // Even an empty list is refused away from the script, so clearing marks counts as a change too.
  EXPECT_EQ(error_of([&] { mark_script_lines(ctx, "t1", {}); }),
            "This take isn't waiting at its script, so its words can't be changed now.");
}

TEST_F(ScriptGate, ApprovalRefusesWhatIsNotReadyAndLeavesNoApproval) {
  const auto take = waiting("t1", "script", VideoTier::Crafted);
  // A crafted take needs its opening confirmed, which is what the last argument says.
  EXPECT_EQ(error_of([&] { approve_script(ctx, "t1", false); }),
            "Say the opening is right before approving the words.");
  mark_script_lines(ctx, "t1", {{"l2", "say it plainer"}});
  EXPECT_THAT(error_of([&] { approve_script(ctx, "t1", true); }),
              StartsWith("Some lines are marked for a revision."));
  // The marks are cleared so that the missing clip below is what refuses the approval.
  mark_script_lines(ctx, "t1", {});
  // The manifest isn't touched, so the approval has to look for the clip's file itself.
  fs::remove(take.files.folder() / "voice/L02.wav");
  EXPECT_EQ(error_of([&] { approve_script(ctx, "t1", true); }),
            "Some lines aren't voiced yet. Resume the video to voice them.");
  EXPECT_FALSE(fs::exists(take.files.folder() / "approval.json"));
}

TEST_F(ScriptGate, AScriptTooLongWithItsRealVoiceSaysWhatWouldShortenIt) {
  auto plan = video::test::plan();
  const auto take = waiting("t1", "script", VideoTier::Template, plan);
  auto manifest = *voice::manifest(take.files.folder());
  // At a minute for each clip the script is far too long, and dropping one line wouldn't bring it
  // back under the limit, so the advice mentions no cut.
  for (auto& clip : manifest.clips) clip.seconds = 60;
  take.files.write("voice/manifest.json", manifest);
  const auto refusal = error_of([&] { approve_script(ctx, "t1", false); });
  EXPECT_THAT(refusal, MatchesRegex("The script runs [0-9]+ s with its real voice, more than 10% "
                                    "over the [0-9]+ s this video may take\\. .*"));
  EXPECT_THAT(refusal, EndsWith(" Shorten a line, or mark lines for a revision, before approving "
                                "the words."));

  // What a cut says it saves is not what it saves: the voiced clips tell.
  plan.script.cuts[0].saves_seconds = 1000;
  take.files.write("plan.json", plan);
  EXPECT_THAT(error_of([&] { approve_script(ctx, "t1", false); }),
              EndsWith(" Shorten a line, or mark lines for a revision, before approving the "
                       "words."));
  // Now l6 alone takes 1000 s and the other clips 1 s each, so cutting it does make the script
  // fit, and the advice offers the ranked cuts.
  for (auto& clip : manifest.clips) clip.seconds = clip.line_id == "l6" ? 1000 : 1;
  take.files.write("voice/manifest.json", manifest);
  EXPECT_THAT(error_of([&] { approve_script(ctx, "t1", false); }),
              EndsWith(" Apply one of its ranked cuts, or shorten a line, before approving the "
                       "words."));
  EXPECT_FALSE(fs::exists(take.files.folder() / "approval.json"));
}

TEST_F(ScriptGate, ATemplateTakeRunsOnToItsSketchAndTheOthersWaitThere) {
  const auto crafted = waiting("t1", "script", VideoTier::Crafted);
  // A crafted take is approved and moves on to the sketch, but it waits there instead of running.
  const auto later = approve_script(ctx, "t1", true);
  EXPECT_EQ(later.status + " " + later.stage, "awaiting sketch");
  EXPECT_EQ(later.stop_detail,
            "The words are approved. Sketching the frames comes in a later version of Vellacord.");
  ASSERT_TRUE(later.approval);
  EXPECT_TRUE(later.approval->opening_confirmed);
  // The approval stores a text of fixed length made from the script's words; a later test computes
  // it again to see that the words haven't changed.
  EXPECT_EQ(later.approval->words.size(), 64u);

  waiting("t2");
  // The lock doesn't refuse the approval. It keeps the take from running, so the take waits at its
  // sketch with the reason in stop_detail.
  kiosk = true;
  const auto locked = approve_script(ctx, "t2", false);
  EXPECT_EQ(locked.status + " " + locked.stage, "awaiting sketch");
  EXPECT_THAT(*locked.stop_detail, HasSubstr("The desk is locked for study"));

  kiosk = false;
  waiting("t3");
  // The row alone says that t1 is running, with no flow held in the registry, and that is enough
  // to hold t3 back.
  set_status("t1", "running", "sketch");
  const auto held_off = approve_script(ctx, "t3", false);
  EXPECT_EQ(held_off.stop_detail,
            "The words are approved. Another video is being made. One video is made at a time. "
            "Resume this video to sketch its frames.");

  // With t1 waiting again nothing is in the way: t4 goes straight on to its sketch and holds the
  // flow.
  set_status("t1", "awaiting", "sketch");
  waiting("t4");
  const auto running = approve_script(ctx, "t4", false);
  EXPECT_EQ(running.status + " " + running.stage, "running sketch");
  EXPECT_EQ(registry.advancing(), "t4");
}

TEST_F(ScriptGate, TwoApprovalsAtOnceKeepTheWinnersApproval) {
  for (int round = 0; round < 12; ++round) {
    const auto id = "t" + std::to_string(round);
    // A crafted take stops at its sketch after the approval, so no flow stays reserved from one
    // round to the next.
    const auto take = waiting(id, "script", VideoTier::Crafted);
    std::barrier both{2};
    std::vector<std::string> outcomes(2);
    auto approve = [&](std::size_t who) {
      both.arrive_and_wait();
      outcomes[who] = error_of([&] { approve_script(ctx, id, true); });
    };
    std::jthread first{approve, 0};
    std::jthread second{approve, 1};
    // Both threads are joined before the outcomes are read; without that, the check would race
    // with the writes.
    first.join();
    second.join();
    EXPECT_THAT(outcomes,
                UnorderedElementsAre("(nothing thrown)",
                                     "This take isn't waiting at its script, so its words can't be "
                                     "changed now."));
    // The loser must not take away the approval file that the winner wrote.
    EXPECT_TRUE(fs::exists(take.files.folder() / "approval.json")) << "round " << round;
    EXPECT_EQ(row(id).stage, "sketch");
  }
}

TEST_F(ScriptGate, AnEditOrAMarkAtOnceWithTheApprovalNeverLeavesOtherWordsApproved) {
  for (int round = 0; round < 24; ++round) {
    const auto id = "t" + std::to_string(round);
    const auto take = waiting(id, "script", VideoTier::Crafted);
    std::barrier all{3};
    // Starts one of the three rivals on its own thread. The work and its delay are copied into the
    // thread because this call's parameters are gone once it returns; the barrier is shared by
    // reference and outlives the threads.
    const auto at_once = [&](auto work, std::chrono::microseconds later = {}) {
      return std::jthread{[&, work, later] {
        // Each hand has a context of its own, as each command has.
        Ctx own{desk, voice, studio, [](FlowEvent) {}, {}};
        all.arrive_and_wait();
        std::this_thread::sleep_for(later);
        // A refusal is a valid outcome for any of the three, so it is dropped here and the files
        // are judged afterwards.
        error_of([&] { work(own); });
      }};
    };
    {
      // The approval meets the others at another moment of their work in each round.
      const std::chrono::microseconds later{round * 500};
      const auto approving = at_once([&](Ctx& own) { approve_script(own, id, true); });
      const auto editing = at_once(
          [&](Ctx& own) {
            edit_script_line(
                own,
                {id, "l3", "A hit comes from memory, so the origin never sees it.", std::nullopt});
          },
          later);
      const auto marking = at_once(
          [&](Ctx& own) {
            mark_script_lines(own, id, {{"l2", "Too vague."}});
          },
          later);
    }
    // All three threads have been joined at the end of the block above. If the edit or the mark
    // came first, there may be no approval and nothing to check. If there is one, it must fit the
    // script now on disk, with no marks left.
    if (const auto approval = take.files.read<take::Approval>("approval.json")) {
      EXPECT_EQ(approval->words, frames::words_of(take.files.plan()->script)) << "round " << round;
      EXPECT_THAT(take.files.marks(), IsEmpty()) << "round " << round;
    }
  }
}

TEST_F(ScriptGate, AnApprovalWhoseFlowCantBeReservedWaitsAtTheSketch) {
  // The two holds have different types, so each is kept in a std::any. That needs a copyable
  // value, which a shared pointer is, whatever the hold itself allows.
  const struct {
    std::function<std::any()> hold;
    std::string why;
  } holds[] = {
      {[&] {
         return std::any{std::make_shared<jobs::UpdateHold>(
             std::get<jobs::UpdateHold>(registry.hold_for_update()))};
       },
       "The desk is installing an update. Start the video again once it has restarted."},
      {[&] {
         return std::any{std::make_shared<jobs::ToolsHold>(
             std::get<jobs::ToolsHold>(registry.hold_for_tools()))};
       },
       "The video tools are being installed or removed. Start the video again once that is "
       "done."},
  };
  int round = 0;
  for (const auto& [hold, why] : holds) {
    const auto id = "t" + std::to_string(++round);
    waiting(id);
    // The hold lives until the end of this round, so the registry is closed during the approval
    // and open again before the next hold is asked for.
    const auto held = hold();
    const auto waits = approve_script(ctx, id, false);
    EXPECT_EQ(waits.status + " " + waits.stage, "awaiting sketch");
    EXPECT_EQ(
        waits.stop_detail,
        fmt::format("The words are approved. {} Resume this video to sketch its frames.", why));
    // The take is approved but has reserved nothing, so it doesn't block other videos while it
    // waits.
    EXPECT_EQ(registry.advancing(), std::nullopt);
  }
}

TEST_F(ScriptGate, AnApprovalTheDatabaseRefusesLeavesNoApproval) {
  const auto take = waiting("t1", "script", VideoTier::Crafted);
  // The trigger makes the database refuse the step to the sketch, so the approval fails at the
  // row. The file must then be gone too, or words would count as approved while the take is still
  // at its script.
  database.lock()->run(
      "CREATE TRIGGER no_sketch BEFORE UPDATE OF stage ON lesson_video WHEN NEW.stage='sketch' "
      "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
  EXPECT_THAT(error_of([&] { approve_script(ctx, "t1", true); }), HasSubstr("the disk is full"));
  EXPECT_FALSE(fs::exists(take.files.folder() / "approval.json"));
  EXPECT_EQ(row("t1").stage, "script");
}

TEST_F(ScriptGate, AnEditVoicesTheChangedLineAloneAndReturnsTheTakeToItsGate) {
  const auto take = waiting("t1");
  const auto voiced_before = voice.rendered;
  // These are the line's present words with spaces around them. After trimming nothing has
  // changed, so no clip is made and no event is sent.
  const auto same = edit_script_line(ctx, {"t1", "l3",
                                           "  A hit comes straight from memory, so "
                                           "the origin never sees it.  ",
                                           std::nullopt});
  EXPECT_EQ(voice.rendered, voiced_before);
  EXPECT_THAT(changes(), IsEmpty());

  const auto edited = edit_script_line(
      ctx, {"t1", "l3", "A hit comes from memory, so the origin never sees it.", std::nullopt});
  EXPECT_EQ(edited.status + " " + edited.stage, "awaiting script");
  EXPECT_TRUE(edited.voiced);
  // One more clip than before: the other lines keep theirs.
  ASSERT_EQ(voice.rendered, voiced_before + 1);
  EXPECT_EQ(take.files.plan()->script.lines[2].spoken,
            "A hit comes from memory, so the origin never sees it.");
  EXPECT_THAT(changes(), ElementsAre("t1:awaiting@script"));

  EXPECT_EQ(error_of([&] {
              edit_script_line(ctx, {"t1", "l42", "Words.", std::nullopt});
            }),
            "That line isn't in the script.");
  kiosk = true;
  EXPECT_EQ(error_of([&] {
              edit_script_line(ctx, {"t1", "l3", "Words.", std::nullopt});
            }),
            "The desk is locked for study. Edit the line once the session is over.");
}

TEST_F(ScriptGate, ApprovingWhileAnEditIsVoicedSaysToApproveOnceItIsDone) {
  const auto take = waiting("t1");
  std::string refused;
  // The approval is called from inside the edit, while the voice is at work, so the overlap
  // happens on one thread and at the same point in each run.
  voice.while_voicing = [&] { refused = error_of([&] { approve_script(ctx, "t1", false); }); };
  edit_script_line(
      ctx, {"t1", "l3", "A hit comes from memory, so the origin never sees it.", std::nullopt});
  EXPECT_EQ(refused, "A line is being voiced. Approve the words once it is done.");
  EXPECT_FALSE(fs::exists(take.files.folder() / "approval.json"));
  voice.while_voicing = nullptr;
  // The refused approval leaves nothing behind that blocks a later one: once the edit is done, the
  // same call succeeds.
  EXPECT_EQ(approve_script(ctx, "t1", false).stage, "sketch");
}

}  // namespace
}  // namespace reva::video::flow

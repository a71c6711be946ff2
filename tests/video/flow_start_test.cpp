/*
 * Exercises the ways a take begins: `start` for a new video, `new_take` after one is turned down,
 * and `resume` after a failure. The fixture records an acknowledgement and an eligible runner
 * first, so a refusal comes from the condition under test. A start leaves the take running and
 * holding the flow, so a test must either settle it by hand or call `advance` before another can
 * begin.
 */
#include <gmock/gmock.h>

#include "storage/config.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/loop.hpp"
#include "video/flow/takes.hpp"
#include "video/scripted_claude.hpp"
#include "video/takes.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using agents::RunnerId;

class Starting : public test::Takes {
 protected:
  Starting() {
    settings::acknowledge(database.lock(), 1);
    // The probe is a lambda with a fixed answer: Claude Code is eligible, for the template tier
    // alone. The returned value is dropped, as the call is made for what `eligibility` keeps.
    eligibility.get_at(
        std::chrono::steady_clock::now(), true, {}, [](const agents::eligibility::Runners&) {
          return std::vector{
              agents::eligibility::VideoEligibility{.runner = RunnerId::ClaudeCli,
                                                    .label = "Claude Code",
                                                    .tiers = {agents::VideoTier::Template},
                                                    .eligible = true,
                                                    .checked_at = "2026-03-02T17:00:00Z"}};
        });
  }
  brief::Confirmed confirmation() {
    // The kind is read from a brief made now, so the confirmation follows whatever the current
    // state asks for.
    const auto fresh = brief_now(ctx, session, {});
    return {.kind = fresh.brief.confirm.kind, .ticked = true};
  }
  VideoJob started() {
    // The id is padded with spaces on purpose; the job must come back with the trimmed one.
    return start(ctx, {.session_id = "  " + session + " ", .confirmed = confirmation()});
  }
  // Does by hand what leaving a stage involves: the row gets its halt and the flow is released.
  // With the flow still held, the next start would be refused.
  void settle_at(const std::string& id, Halt halt) {
    settle(database.lock(), id, halt);
    registry.release_flow(id);
  }
};

TEST_F(Starting, AVideoStartsAsTakeOneOfItsOwnAndOnlyOneIsMadeAtATime) {
  const auto first = started();
  EXPECT_THAT(first.id, MatchesRegex("video-[0-9a-f]{16}-t1"));
  EXPECT_EQ(first.session_id, session);
  EXPECT_EQ(first.status, "running");
  EXPECT_EQ(first.cap_usd, 5);
  EXPECT_EQ(first.estimate_usd, 3.5);
  EXPECT_TRUE(first.brief);
  EXPECT_EQ(registry.advancing(), first.id);
  EXPECT_EQ(reva::test::error_of([&] { started(); }),
            "Another video is being made. One video is made at a time.");

  settle_at(first.id, Halt::AtGate{"script", std::nullopt});
  // Made outside the lambda, so the error caught below can only come from `start`.
  const auto confirmed = confirmation();
  EXPECT_EQ(
      reva::test::error_of([&] { start(ctx, {.session_id = "study.1", .confirmed = confirmed}); }),
      "This lesson's id can't name a folder, so it can't have a video.");
  // A take waiting at its gate doesn't block a new start, and starting the same lesson again makes
  // a separate video, not take two of the first.
  const auto second = started();
  EXPECT_NE(second.video_id, first.video_id);
}

TEST_F(Starting, ANewTakeQuotesWhyTheLastWasTurnedDownAndKeepsTheVideo) {
  const auto first = started();
  settle_at(first.id, Halt::AtGate{"script", std::nullopt});
  const auto confirmed = confirmation();
  // A refused reason must leave the take as it was, which is why one take can serve for each
  // attempt and still be turned down properly afterwards.
  const auto refuse = [&](std::string reason) {
    return reva::test::error_of(
        [&] { new_take(ctx, {.id = first.id, .reason = reason, .confirmed = confirmed}); });
  };
  EXPECT_EQ(refuse("   \n "),
            "Say why you're turning this take down; the next take's brief quotes it.");
  EXPECT_EQ(refuse(std::string(1001, 'a')), "Keep the reason under 1000 characters.");
  // Characters count, not bytes: 1000 letters of two bytes each are within the limit.
  std::string long_reason;
  for (int i = 0; i < 1000; ++i) long_reason += "\xc3\xa9";
  EXPECT_EQ(refuse(long_reason + "\xc3\xa9"), "Keep the reason under 1000 characters.");

  // Runs of white space, line breaks included, become one space and the ends are trimmed, so the
  // brief quotes `Too fast`.
  const auto second =
      new_take(ctx, {.id = first.id, .reason = "  Too \n fast  ", .confirmed = confirmed});
  EXPECT_EQ(second.id, first.video_id + "-t2");
  EXPECT_EQ(second.status, "running");
  EXPECT_EQ(second.brief->rejection->reason, "Too fast");
  EXPECT_EQ(second.brief->rejection->stage, "script");
  EXPECT_EQ(column(first.id, "status||'|'||stop_kind||'|'||stop_detail"),
            "cancelled|learner|Turned down for take 2: Too fast");
  EXPECT_EQ(reva::test::error_of([&] {
              new_take(ctx, {.id = second.id, .reason = "again", .confirmed = confirmed});
            }),
            "A stage of this take is running. Stop it before turning it down.");

  // The take must be off running first, or the refusal would be about the running stage and not
  // about the changed runner.
  settle_at(second.id, Halt::AtGate{"script", std::nullopt});
  db::set_config(database.lock(), "video_runner", "codex-cli");
  const auto other = [&] {
    return reva::test::error_of(
        [&] { new_take(ctx, {.id = second.id, .reason = "again", .confirmed = confirmed}); });
  };
  EXPECT_EQ(other(),
            "This video is made with Claude Code. Set the Video runner back to it for a new "
            "take, or start a new video.");
}

// Without its tools or its kit a template take could pay for its brief and script passes and
// only then fail, so it stops before the first: at the brief, and again where it runs, should
// they go after the brief was read.
TEST_F(Starting, ATemplateTakeWithoutItsToolsOrKitStopsBeforeAnyPaidPass) {
  runner.claude_bin = test::install_scripted_claude().string();
  desk.settings = {.env = agents::job::desk_environment()};
  // The scripted agent is ready to answer, so the zero calls and the absent prompt file below show
  // that it was never asked, not that it couldn't be reached.
  test::claude_answers();
  const auto called = [&] {
    return database.lock()->one<std::int64_t>("SELECT COUNT(*) FROM agent_calls");
  };
  // Taken while the tools are all present, then reused for each start below.
  const auto confirmed = confirmation();

  studio.chain->ffprobe.reset();
  const std::string no_ffprobe =
      "A video is assembled with FFmpeg and its ffprobe, and this machine doesn't have both. "
      "Settings, on the Voices tab, says how to install them.";
  EXPECT_THAT(brief::for_session(desk.sources(studio), session, {}, {}).blockers,
              ElementsAre(no_ffprobe));
  EXPECT_EQ(
      reva::test::error_of([&] { start(ctx, {.session_id = session, .confirmed = confirmed}); }),
      no_ffprobe);
  EXPECT_EQ(database.lock()->one<std::int64_t>("SELECT COUNT(*) FROM lesson_video"), 0);

  const struct {
    std::function<void()> take_away;
    std::string said;
  } cases[] = {
      {[&] { studio.chain.reset(); }, "The video tools aren't installed yet."},
      {[&] { studio.has_kit = false; },
       "Vellacord's video templates are missing from this install. Reinstall the desk."},
  };
  std::string last;
  for (const auto& [take_away, said] : cases) {
    // Each case takes something away, so both are put back first. `start` checks them too and
    // would refuse before there was a take to advance.
    studio.chain = stand_in.toolchain;
    studio.has_kit = true;
    const auto job = start(ctx, {.session_id = session, .confirmed = confirmed});
    last = job.id;
    // Falls between the start and the first stage, so the check made by `advance` is the one that
    // has to catch it.
    take_away();
    flow::advance(ctx, job.id);
    EXPECT_EQ(column(job.id, "status||'|'||stop_detail"), "failed|" + said);
    EXPECT_EQ(reva::test::error_of([&] { resume(ctx, {.id = job.id}); }), said);
    EXPECT_EQ(called(), 0) << said;
    EXPECT_FALSE(fs::exists(reva::test::home() / "prompt")) << "no agent was asked";
  }
  // The last case removed only the kit and the toolchain is still in place, so restoring the kit
  // is enough for the failed take to resume.
  studio.has_kit = true;
  EXPECT_EQ(resume(ctx, {.id = last}).status, "running");
}

}  // namespace
}  // namespace reva::video::flow

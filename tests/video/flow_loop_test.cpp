/*
 * Drives `advance` over a take whose state lives in three places: its database row, its folder and
 * the flow registry. `running` lays down all three, `voice_all` and `approve_words` then add files
 * that move the take further along, and `run` advances it and checks that the flow was let go. The
 * tests compare the row afterwards as one string of status, stage, stop kind and stop detail.
 * `running` has to come first, because it clears the folder that the other helpers write to.
 */
#include <gmock/gmock.h>

#include "video/flow/loop.hpp"
#include "video/takes.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using agents::StopKind;
using agents::VideoTier;

class Loop : public test::Takes {
 public:
  /// A take that is running, as a claim leaves it, with its flow reserved.
  take::Files running(std::string stage, VideoTier tier = VideoTier::Template) {
    // The tests reuse one take id, so files from an earlier case are cleared here. The old row is
    // not: a test that loops deletes it before calling this again.
    fs::remove_all(data / "video");
    auto files = stored("video-a-t1", "running", std::move(stage), tier);
    files.write("plan.json", script_plan);
    files.write("take.json", take::TakeBrief{.session_id = "study-1", .tier = tier});
    registry.reserve_flow("video-a-t1");
    return files;
  }
  /// Voices every line of the plan, as far as the flow can tell.
  void voice_all(const take::Files& files) const {
    voice::Manifest manifest{.narrator = {.engine = "piper", .voice = "amy", .label = "Amy"}};
    for (std::size_t i = 0; i < script_plan.script.lines.size(); ++i) {
      const auto& line = script_plan.script.lines[i];
      // Numbers start at one and are padded to two digits, so the first line's clip is
      // `voice/L01.wav`, the name a later test removes.
      const auto file = fmt::format("voice/L{:02}.wav", i + 1);
      files.write_bytes(file, "RIFF");
      // The key is made from the narrator and the spoken words, which ties a clip to the exact
      // text it voices. The lengths are simply stated, since the file holds four bytes and no
      // audio.
      manifest.clips.push_back({.line_id = line.id,
                                .file = file,
                                .audio_seconds = 2,
                                .seconds = 2.95,
                                .key = voice::key(manifest.narrator, line.spoken)});
    }
    files.write("voice/manifest.json", manifest);
  }
  void approve_words(const take::Files& files) const {
    files.write("approval.json",
                take::Approval{.approved_at = "2026-03-02T17:00:00+00:00", .words = "w"});
  }
  std::string outcome() {
    // In SQL, joining text to NULL gives NULL, so the two stop columns fall back to empty text. A
    // take waiting with no reason reads `awaiting@script||`.
    return column("video-a-t1",
                  "status||'@'||stage||'|'||COALESCE(stop_kind,'')||'|'||COALESCE(stop_detail,'')");
  }
  void run() {
    advance(ctx, "video-a-t1");
    EXPECT_FALSE(registry.advancing()) << "the flow is released once the take is left";
  }

  // `running` writes this plan to the folder and `voice_all` makes its clips from it, so a test
  // that alters it should do so before calling either.
  script::Plan script_plan = video::test::plan();
};

TEST_F(Loop, ATakeMovedOffRunningBeforeItsFirstPassIsLeftAsItIs) {
  running("plan");
  // Only the row moves; the flow is still reserved for the take. `advance` must go by the row,
  // announce it once and still release the flow.
  database.lock()->run("UPDATE lesson_video SET status='awaiting',stage='script'");
  run();
  EXPECT_EQ(outcome(), "awaiting@script||");
  EXPECT_THAT(changes(), ElementsAre("video-a-t1:awaiting@script"));
}

TEST_F(Loop, AStopBetweenStagesEndsTheTakeWhereItsFolderStands) {
  // `reached_script` decides the ending: without it the take is cancelled or interrupted at its
  // stage, and with it the take returns to the script gate. When the lines are all voiced as well,
  // nothing is left to resume, so the gate shows no reason.
  const struct {
    StopKind kind;
    bool reached_script;
    bool voiced;
    std::string expected;
  } cases[] = {
      {StopKind::Learner, false, false, "cancelled@plan|learner|You stopped this video."},
      {StopKind::Quit, false, false,
       "interrupted@plan|quit|The desk quit while this video was being made."},
      {StopKind::Learner, true, true, "awaiting@script||"},
      {StopKind::Learner, true, false,
       "awaiting@script||You stopped the voicing. The script is kept as it reads now; resume to "
       "voice the lines that aren't voiced yet."},
      {StopKind::Quit, true, false,
       "awaiting@script||The desk quit during the voicing. The script is kept as it reads now; "
       "resume to voice the lines that aren't voiced yet."},
  };
  for (const auto& c : cases) {
    database.lock()->run("DELETE FROM lesson_video");
    const auto files = running("plan");
    files.write(".vellacord/progress.json",
                take::Progress{.done = {"plan", "review"}, .reached_script = c.reached_script});
    if (c.voiced) voice_all(files);
    // The stop is recorded before `advance` is called, so it is found between stages and not in
    // the middle of one.
    registry.stop(c.kind);
    run();
    EXPECT_EQ(outcome(), c.expected);
  }
}

// The tutor's stage of a take is tutor work under way like any other: while the desk is held from
// new work, as a restore holds it, the stage asks no tutor and the take says why.
TEST_F(Loop, NoTutorStageBeginsWhileTheDeskIsHeldFromNewWork) {
  running("plan");
  {
    // The hold lasts for this scope only. Once it has ended, `first` must be empty, which shows
    // that the refused stage left no tutor work registered.
    const auto restoring = tutor_work.hold("your profile is being restored");
    run();
  }
  EXPECT_THAT(outcome(), EndsWith("your profile is being restored"));
  EXPECT_EQ(tutor_work.first(), std::nullopt);
}

TEST_F(Loop, AQuitAfterTheWordsWereApprovedInterruptsTheTakeAndALearnerStopWaitsAtTheSketch) {
  auto files = running("sketch");
  approve_words(files);
  files.write_bytes("sketch/approval.json", "{}");
  registry.stop(StopKind::Quit);
  run();
  EXPECT_EQ(outcome(), "interrupted@sketch|quit|The desk quit while this video was being made.");

  database.lock()->run("DELETE FROM lesson_video");
  // This starts from a cleared folder, so the sketch approval written for the quit above is gone
  // and only the words are approved.
  files = running("sketch");
  approve_words(files);
  registry.stop(StopKind::Learner);
  run();
  EXPECT_EQ(outcome(),
            "awaiting@sketch||You stopped the sketch. The words stay approved; resume to sketch "
            "the frames.");
}

/// An engine that the desk's quit stops half way: the quit closes the registry and stops the task.
struct QuitWhileVoicing : test::NamingVoice {
  void render(std::string_view, std::string_view, const std::vector<std::string>&, const fs::path&,
              const std::stop_token&) const override {
    // The registry is closed before the stop is requested, so by the time `Stopped` reaches the
    // flow it can tell that a quit was the cause.
    registry->close_for_quit();
    quit->request_stop();
    throw Stopped{};
  }
  // Both pointers are borrowed and must be set before the engine renders anything.
  jobs::JobRegistry* registry = nullptr;
  std::stop_source* quit = nullptr;
};

TEST_F(Loop, AQuitThatCutsTheVoicingShortEndsTheTakeAsAQuitBetweenStages) {
  const struct {
    bool reached_script;
    std::string expected;
  } cases[] = {
      {false, "interrupted@voice|quit|The desk quit while this video was being made."},
      {true,
       "awaiting@script||The desk quit during the voicing. The script is kept as it reads now; "
       "resume to voice the lines that aren't voiced yet."},
  };
  for (const auto& c : cases) {
    // The engine closed the registry in the previous case, so it has to be open again before
    // `running` reserves the flow.
    registry.reopen();
    database.lock()->run("DELETE FROM lesson_video");
    const auto files = running("voice");
    files.write(".vellacord/progress.json",
                take::Progress{.done = {"plan", "review"}, .reached_script = c.reached_script});
    voice_all(files);
    // With one clip gone there is a line left to voice. Otherwise the plan would count as fully
    // voiced and the engine would never be called.
    fs::remove(files.folder() / "voice/L01.wav");
    std::stop_source quit;
    QuitWhileVoicing engine;
    engine.registry = &registry;
    engine.quit = &quit;
    // Shares the fixture's desk and studio, but has its own engine and a stop token that the
    // engine itself can trigger.
    Ctx quitting{desk, engine, studio, ctx.emit, quit.get_token()};
    advance(quitting, "video-a-t1");
    EXPECT_EQ(outcome(), c.expected);
  }
}

TEST_F(Loop, AFullyVoicedPlanGoesToTheScriptGateAndRemembersItGotThere) {
  const auto files = running("voice");
  files.write(".vellacord/progress.json", take::Progress{.done = {"plan", "review"}});
  voice_all(files);
  run();
  EXPECT_EQ(outcome(), "awaiting@script||");
  EXPECT_TRUE(files.progress().reached_script);
  EXPECT_EQ(column("video-a-t1", "COALESCE(plan_use_end_json,'none')"), "none");
}

TEST_F(Loop, TheStudyLockPausesTheTakeBeforeItsNextStage) {
  const struct {
    std::string stage;
    take::Progress progress;
    bool words_approved;
    std::string expected;
  } cases[] = {
      {"plan",
       {},
       false,
       "paused@plan|lock|The desk is locked for study, so the video paused before its next "
       "stage. Resume it once the session is over."},
      {"voice",
       {.done = {"plan", "review"}},
       false,
       "paused@voice|lock|The desk is locked for study, so the video paused before its next "
       "stage. Resume it once the session is over."},
      {"sketch",
       {.done = {"plan", "review"}, .reached_script = true},
       true,
       "paused@sketch|lock|The words are approved. The desk is locked for study, so the frames "
       "are sketched once the session is over: resume the video then."},
  };
  kiosk = true;
  for (const auto& c : cases) {
    database.lock()->run("DELETE FROM lesson_video");
    const auto files = running(c.stage);
    files.write(".vellacord/progress.json", c.progress);
    if (c.words_approved) {
      voice_all(files);
      approve_words(files);
    }
    run();
    EXPECT_EQ(outcome(), c.expected);
  }
}

TEST_F(Loop, AnApprovedSketchThatNoLongerMatchesLosesItsApprovalBeforeItIsSketchedAgain) {
  // The lock pauses the take just after the approval is dropped, so the test can see that state
  // before any new sketch is made.
  kiosk = true;
  const auto files = running("assemble");
  voice_all(files);
  approve_words(files);
  files.write_bytes("sketch/approval.json", "{}");
  run();
  EXPECT_FALSE(fs::exists(files.folder() / "sketch/approval.json"));
  EXPECT_THAT(outcome(), StartsWith("paused@assemble|lock|The words are approved."));
}

TEST_F(Loop, ATakeOfAnotherTierStopsAtTheSketchOnceItsWordsAreApproved) {
  const auto files = running("script", VideoTier::Crafted);
  approve_words(files);
  run();
  EXPECT_EQ(outcome(),
            "awaiting@sketch||The words are approved. Sketching the frames comes in a later "
            "version of Vellacord.");
}

TEST_F(Loop, AFolderThatCantBeReadFailsTheTakeWithItsSentence) {
  const auto files = running("plan");
  fs::remove(files.folder() / "take.json");
  // The JSON breaks off after the colon, so reading the progress fails. The error must end up in
  // the row and not escape from `advance`.
  files.write_bytes(".vellacord/progress.json", "{\"done\":");
  run();
  EXPECT_THAT(outcome(), StartsWith("failed@plan|error|"));
}

TEST_F(Loop, ATakeThatCantHoldTheFlowStopsForTheQuitOrFailsWithTheRefusal) {
  running("plan");
  registry.close_for_quit();
  run();
  EXPECT_EQ(outcome(), "interrupted@plan|quit|The desk quit while this video was being made.");

  registry.reopen();
  database.lock()->run("DELETE FROM lesson_video");
  // The hold is taken before `running` tries to reserve the flow, and it lives until the test
  // ends. The take therefore can't get the flow, and `run` records the refusal's own sentence as
  // the failure.
  auto update = registry.hold_for_update();
  ASSERT_TRUE(std::holds_alternative<jobs::UpdateHold>(update));
  running("plan");
  run();
  EXPECT_EQ(outcome(),
            "failed@plan|error|The desk is installing an update. Start the video again once it "
            "has restarted.");
}

}  // namespace
}  // namespace reva::video::flow

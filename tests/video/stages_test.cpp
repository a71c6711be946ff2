// The stages of a take on a real study database, with a voice that names its clips, a scripted
// agent and a stand-in HyperFrames: where each stage leaves the take, and what it writes.
#include "video/flow/stages.hpp"

#include <gmock/gmock.h>

#include "agents/job/spec.hpp"
#include "storage/config.hpp"
#include "video/assemble/assembly.hpp"
#include "video/assemble/filing.hpp"
#include "video/brief/settings.hpp"
#include "video/flow/final.hpp"
#include "video/flow/frame_change.hpp"
#include "video/flow/view.hpp"
#include "video/frames/board_frames.hpp"
#include "video/frames/root.hpp"
#include "video/scripted_claude.hpp"
#include "video/standin.hpp"
#include "video/takes.hpp"
#include "video/voice/voicing.hpp"

namespace reva::video::flow {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Takes voiced by the fixture use this Piper voice, while `kokoro()` offers a different engine and
// voice, so a test can tell a narrator that was kept from one newly chosen.
const voice::Narrator amy{.engine = "piper", .voice = "amy", .label = "Amy"};

// One ready engine with one installed voice. A test assigns this to `voice.installed`; without it,
// the voice stage finds nothing that can narrate and stops at its gate.
audio::AudioStatus kokoro() {
  return {.engines = {{.id = "kokoro", .label = "Kokoro", .ready = true}},
          .voices = {{.id = "af_heart", .engine = "kokoro", .label = "Heart", .installed = true}}};
}

// A file that can't be read comes back as "(none)", so an expectation reports a plain mismatch
// instead of the test dereferencing an empty optional.
std::string read(const fs::path& file) { return files::try_read(file).value_or("(none)"); }

// Fixture for calling the stages directly, outside a running flow. Its plan and approval agree
// with each other, and the video tools stay a separate choice: a test hands
// `hyperframes.toolchain` to `studio.chain` when it wants them present.
class TakeStages : public test::Takes {
 protected:
  /// The take's flow, held for as long as the test runs.
  jobs::FlowHold& hold(const Row& of) {
    // The first hold is returned again whatever row is passed. A test that moves on to another
    // take must clear `holds` first, or the second take would run under the first one's hold.
    if (!holds.empty()) return *holds.back();
    auto held = registry.hold_flow(of.id);
    // `std::get` throws if the registry answered with anything but a hold, so a refused hold ends
    // the test here. Behind a unique_ptr the hold keeps its address, and the returned reference
    // stays good until `holds` is cleared.
    holds.push_back(std::make_unique<jobs::FlowHold>(std::move(std::get<jobs::FlowHold>(held))));
    return *holds.back();
  }
  // Leaves the folder as a finished voicing would: the plan on disk, and its script voiced by Amy
  // through the same `voice_script` call that production code offers.
  voice::Manifest voiced(const take::Files& folder, const script::Plan& of) {
    folder.write("plan.json", of);
    auto manifest = voice::voice_script(voice, folder.folder(), {}, amy, of.script,
                                        agents::VideoTier::Template);
    // The count starts again from zero, so what a test later reads in `voice.rendered` is only
    // what the stage under test rendered.
    voice.rendered = 0;
    return manifest;
  }
  /// A take of the undrawn plan whose words are approved and voiced.
  Row approved(std::string status, std::string stage) {
    // The row gets the status and stage asked for, but the folder is always filled to the same
    // point: plan, voiced clips and approval. The stage name alone therefore doesn't promise
    // sketches or a draft.
    auto made = take(std::move(status), std::move(stage));
    const auto folder = files(made);
    voiced(folder, plan);
    folder.write("approval.json", approval);
    return made;
  }

  script::Plan plan = test::undrawn_plan();
  // The words are derived from the same undrawn plan as `plan`. Assembly compares the two and
  // refuses a script whose words differ from the approved ones, so changing one of these members
  // means changing the other.
  take::Approval approval{.approved_at = "2026-03-02T10:00:00+00:00",
                          .words = frames::words_of(test::undrawn_plan().script)};
  test::StandIn hyperframes;
  // Clearing this destroys the hold. Tests do so before another take is held, or before code that
  // starts the flow by itself.
  std::vector<std::unique_ptr<jobs::FlowHold>> holds;
};

// The plan passes.

void scripted_then(std::string_view script) {
  files::write_whole(reva::test::home() / "then", script);
}

// Adds what a model pass needs: a scripted agent in place of the Claude binary, and an eligibility
// answer that lets Claude Code make videos at the Template tier.
class Passes : public TakeStages {
 protected:
  Passes() {
    runner.claude_bin = test::install_scripted_claude().string();
    desk.settings = {.env = agents::job::desk_environment(), .tick = 100ms};
    // `model_ready` judges runners by the answer stored here. Codex isn't in the list, which the
    // readiness test relies on before it calls `get_at` again with an entry for Codex.
    eligibility.get_at(std::chrono::steady_clock::now(), true, {},
                       [](const agents::eligibility::Runners&) {
                         return std::vector<agents::eligibility::VideoEligibility>{
                             {.runner = agents::RunnerId::ClaudeCli,
                              .label = "Claude Code",
                              .tiers = {agents::VideoTier::Template},
                              .eligible = true}};
                       });
  }
  /// The agent answers with this plan.
  static void answers(const script::Plan& plan) { test::claude_answers(plan); }
  // The row is read again by id, because an earlier pass may have changed it in the database since
  // the caller got its copy. An empty result means the pass didn't stop the take.
  std::optional<Halt> pass(const Row& of, Pass which) {
    const auto folder = files(of);
    return model_stage(ctx, hold(of), row(of.id), folder, folder.brief(), which);
  }
};

// One take goes through three calls: a review with no plan to review, a plan that breaks a rule,
// and the repair that puts it right. The state left by one call is what the next one starts from.
TEST_F(Passes, ARefusedPlanGoesToItsOneRepairWhichSeesWhatWasWrong) {
  const auto take_row = take();
  const auto folder = files(take_row);
  EXPECT_EQ(reva::test::error_of([&] { pass(take_row, {Pass::Kind::Review}); }),
            "This take's plan is missing from its folder. Start a new take.");
  // The missing plan is noticed before the agent's work folder is made, so the refusal leaves
  // nothing behind.
  EXPECT_FALSE(fs::exists(folder.folder() / "work"));

  auto wordy = test::plan();
  // Eleven words, three over the limit of 8 that the expected problem names.
  wordy.script.title = "Why a cache makes a slow service feel so very fast";
  answers(wordy);
  // A refused plan is not a halt. The pass returns nothing and records in the progress that "plan"
  // is owed a repair.
  EXPECT_FALSE(pass(take_row, {Pass::Kind::Plan}));
  EXPECT_EQ(folder.progress().repair_of, "plan");
  // The refused answer is kept under `stages` with its problems, but it doesn't become the take's
  // plan, so later stages can't pick it up.
  EXPECT_FALSE(folder.plan());
  const auto kept = folder.read<take::Answer>("stages/plan.json");
  ASSERT_TRUE(kept);
  EXPECT_THAT(kept->problems,
              Contains(Field(&script::Problem::message, "The title is longer than 8 words.")));
  EXPECT_TRUE(fs::is_regular_file(folder.folder() / "work/.vellacord/stage.md"));
  EXPECT_TRUE(fs::is_regular_file(folder.folder() / "work/.vellacord/plan.schema.json"));
  const auto lines = progress_lines();
  ASSERT_THAT(lines, Not(IsEmpty()));
  EXPECT_EQ(lines.front(), "plan: Writing the script and the storyboard.");
  EXPECT_THAT(lines, Contains("plan: Claude Code started."));

  answers(test::plan());
  EXPECT_FALSE(pass(take_row, {Pass::Kind::Repair}));
  // The prompt file shows what the agent was asked. Finding the first pass's problem in it proves
  // that the kept answer was carried into the repair.
  EXPECT_THAT(read(reva::test::home() / "prompt"), HasSubstr("The title is longer than 8 words."));
  const auto progress = folder.progress();
  // The repair is entered as "plan", the stage it mended, and not as a stage of its own. The
  // separate `repaired` flag remembers that the one repair has been used.
  EXPECT_THAT(progress.done, ElementsAre("plan"));
  EXPECT_TRUE(progress.repaired);
  EXPECT_EQ(folder.plan()->script.title, test::plan().script.title);
  EXPECT_EQ(column(take_row.id, "status||'|'||spent_usd"), "running|0.04");
}

TEST_F(Passes, AStopAtTheDollarLimitIsTheMonthsBudgetWhenThatWasLessThanTheCapLeft) {
  // The answer holds an opening and one turn with its usage, and no closing result. The spend that
  // stops the pass therefore has to be worked out from the turn.
  files::write_whole(
      reva::test::home() / "answer",
      test::claude_init().dump() + "\n" + test::claude_turn(10000, 20000).dump() + "\n");
  // Keeps the scripted agent alive after its turn, so the pass has to stop it at the limit instead
  // of seeing it finish.
  scripted_then("sleep 30");
  // The smaller limit gives the reason. With a budget of $0.05 and the take's usual cap, the
  // month's budget is named; with a budget of $200 and the cap lowered to $0.05, the cap is. The
  // second expectation is just the start of the text.
  const struct {
    std::string budget;
    std::string expected;
  } cases[] = {
      {"0.05",
       "budget|This month's video budget of $0.05 is spent. Raise it in Settings, or wait for next "
       "month."},
      {"200", "cap|"},
  };
  for (const auto& [budget, expected] : cases) {
    // Removes the take of the case before, so its spending and its row can't weigh on this one.
    database.lock()->run("DELETE FROM lesson_video");
    db::set_config(*database.lock(), "video_budget_monthly_usd", budget);
    const auto stopped = take("running", "plan");
    if (budget == "200") database.lock()->run("UPDATE lesson_video SET cap_usd=0.05");
    const auto halt = pass(stopped, {Pass::Kind::Plan});
    // The halt itself carries no reason, because the reason has already been written to the row,
    // where the check below reads it.
    EXPECT_TRUE(halt && halt->as<Halt::NoReason>())
        << (halt && halt->as<Halt::Failure>() ? halt->as<Halt::Failure>()->message : "");
    holds.clear();
    // COALESCE is needed because joining text to NULL gives NULL in SQL, which would hide the stop
    // kind as well. Cutting to the expected length makes this a comparison of prefixes.
    EXPECT_EQ(
        column(stopped.id, "stop_kind||'|'||COALESCE(stop_detail,'')").substr(0, expected.size()),
        expected)
        << budget;
  }
}

TEST_F(Passes, APassIsReadyOnceTheCostNoticeIsReadAndWhileItsRunnerMayMakeVideos) {
  // This copy is changed in memory further down and never written back, so `model_ready` is
  // judging the row it is handed.
  auto row = take();
  EXPECT_EQ(reva::test::error_of([&] { model_ready(ctx, row); }),
            "The cost notice changed. Read it and tick its box before going on.");
  EXPECT_FALSE(settings::acknowledge(*database.lock(), 1));
  EXPECT_EQ(reva::test::error_of([&] { model_ready(ctx, row); }), "(nothing thrown)");

  // A runner missing from the eligibility answer gets the general refusal; one that is listed with
  // a reason has that reason shown word for word.
  row.runner = agents::RunnerId::CodexCli;
  EXPECT_EQ(reva::test::error_of([&] { model_ready(ctx, row); }), "Codex can't make videos now.");
  eligibility.get_at(
      std::chrono::steady_clock::now(), true, {}, [](const agents::eligibility::Runners&) {
        return std::vector<agents::eligibility::VideoEligibility>{
            {.runner = agents::RunnerId::CodexCli, .reason = "Sign in to Codex first."}};
      });
  EXPECT_EQ(reva::test::error_of([&] { model_ready(ctx, row); }), "Sign in to Codex first.");
}

// The voice stage.

TEST_F(TakeStages, AVoicingKeepsTheNarratorItBeganWithAndTheClipsOfEarlierTakes) {
  // Amy isn't among the installed voices and the brief asks for Heart, so keeping Amy can only
  // come from the manifest already in the folder. Nothing is rendered, because the earlier take
  // has clips for the same script by the same narrator.
  const auto earlier = take("awaiting", "script", 1);
  const auto full = test::plan();
  voiced(files(earlier), full);
  const auto row = take("running", "plan", 2);
  const auto folder = files(row);
  folder.write("plan.json", full);
  // Partly voiced: the manifest is there, its clips aren't.
  folder.write_bytes("voice/manifest.json", read(files(earlier).folder() / "voice/manifest.json"));
  voice.installed = kokoro();
  auto brief = folder.brief();
  brief.voice = "af_heart";

  EXPECT_FALSE(voice_stage(ctx, row, folder, brief, full));
  EXPECT_EQ(voice.rendered, 0);
  const auto manifest = voice::manifest(folder.folder());
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->narrator.voice, "amy");
  // The manifest was there before the stage ran, so finding it proves little. `covers` also looks
  // in the folder, which shows that the clips have now been brought over.
  EXPECT_TRUE(voice::covers(*manifest, full.script, folder.folder()));
  EXPECT_THAT(progress_lines(), ElementsAre("voice: Voicing the script with Amy on this machine."));
  EXPECT_EQ(column(row.id, "stage"), "voice");
}

TEST_F(TakeStages, ADiscardedTakeOffersNoClipsToTheNextVoicing) {
  const auto earlier = take("awaiting", "script", 1);
  const auto full = test::plan();
  voiced(files(earlier), full);
  // Only the column is emptied; the earlier take's clips stay on disk. What keeps them from being
  // offered is the missing folder in its row.
  database.lock()->run("UPDATE lesson_video SET project_dir=NULL WHERE id=?1", earlier.id);
  const auto row = take("running", "plan", 2);
  const auto folder = files(row);
  folder.write("plan.json", full);
  voice.installed = kokoro();

  EXPECT_FALSE(voice_stage(ctx, row, folder, folder.brief(), full));
  EXPECT_EQ(voice.rendered, full.script.lines.size());
}

// Both troubles are waits at the voice gate and not failures: first no voice is installed, then
// the installed one breaks. The same take can try again in either case.
TEST_F(TakeStages, WithoutAVoiceOrWithAFailingOneTheTakeWaitsAtItsVoicing) {
  const auto row = take();
  const auto folder = files(row);
  const auto full = test::plan();
  folder.write("plan.json", full);

  const auto none = voice_stage(ctx, row, folder, folder.brief(), full);
  ASSERT_TRUE(none && none->as<Halt::AtGate>());
  EXPECT_EQ(none->as<Halt::AtGate>()->stage, "voice");
  EXPECT_EQ(none->as<Halt::AtGate>()->detail,
            "No voice that can narrate a video is installed. Install Kokoro on the Voices tab. The "
            "script can be written meanwhile; voicing waits for it.");
  // The stage announces its narrator only once it has one, so a take without a voice writes no
  // progress.
  EXPECT_THAT(progress_lines(), IsEmpty());

  voice.installed = kokoro();
  voice.fails = true;
  const auto failed = voice_stage(ctx, row, folder, folder.brief(), full);
  ASSERT_TRUE(failed && failed->as<Halt::AtGate>());
  EXPECT_THAT(*failed->as<Halt::AtGate>()->detail,
              AllOf(StartsWith("The narration couldn't be voiced ("),
                    HasSubstr("the engine crashed"), EndsWith("). Resume to try again.")));
  // Neither attempt leaves a manifest behind, so a later try can't mistake the failed voicing for
  // one already begun.
  EXPECT_FALSE(voice::manifest(folder.folder()));
}

// The sketch stage.

TEST_F(TakeStages, ASketchWaitsForTheToolsAndFailsWithoutTheKit) {
  // Missing tools and a missing kit end differently. Tools may still be installed, so the take
  // waits at its sketch; templates absent from the install call for a reinstall, so the take
  // fails.
  studio.chain.reset();
  const auto row = approved("running", "script");
  const auto folder = files(row);
  auto& held = hold(row);
  const auto waiting = sketch_stage(ctx, held, row, folder, plan, approval);
  ASSERT_TRUE(waiting.as<Halt::AtGate>());
  EXPECT_EQ(waiting.as<Halt::AtGate>()->stage, "sketch");
  EXPECT_EQ(waiting.as<Halt::AtGate>()->detail, "The video tools aren't installed yet.");
  // The tools are looked for before anything is written, so a waiting take has no half-made
  // project or sketch folder.
  EXPECT_FALSE(fs::exists(folder.folder() / "project"));
  EXPECT_FALSE(fs::exists(folder.folder() / "sketch"));

  studio.chain = hyperframes.toolchain;
  studio.has_kit = false;
  const auto failed = sketch_stage(ctx, held, row, folder, plan, approval);
  ASSERT_TRUE(failed.as<Halt::Failure>());
  EXPECT_EQ(failed.as<Halt::Failure>()->message,
            "Vellacord's video templates are missing from this install. Reinstall the desk.");
}

TEST_F(TakeStages, ASketchEndsAtTheBoardWithWhatItsCheckFound) {
  const auto row = approved("running", "script");
  const auto folder = files(row);
  studio.chain = hyperframes.toolchain;
  // The error is given without a frame id. The detail expected below names frame f3, so the stage
  // has to work out which frame the error belongs to.
  hyperframes.errors({{"The caption covers the title.", 7.0}});

  const auto halt = sketch_stage(ctx, hold(row), row, folder, plan, approval);
  // Errors found by the check don't fail the take. It stops at the board, where the named frames
  // can be changed, and the sketches still count as current for this plan and these words.
  ASSERT_TRUE(halt.as<Halt::AtGate>());
  EXPECT_EQ(halt.as<Halt::AtGate>()->stage, "sketch_board");
  EXPECT_EQ(halt.as<Halt::AtGate>()->detail,
            "The check found what would stop the video being assembled: frame f3: The caption "
            "covers the title. Change those frames, or start a new take.");
  const auto lines = progress_lines();
  ASSERT_THAT(lines, SizeIs(9));
  EXPECT_EQ(lines.front(), "sketch: Sketching the frames on this machine.");
  EXPECT_EQ(lines.back(), "sketch: Checking the frames together.");
  EXPECT_TRUE(frames::current(folder.folder(), plan, {}, approval.words));
  EXPECT_EQ(column(row.id, "stage"), "sketch");
  EXPECT_FALSE(registry.running());
}

TEST_F(TakeStages, AFailedSketchFailsTheTakeWithItsReasonAndOneFullStop) {
  const auto row = approved("running", "script");
  const auto folder = files(row);
  studio.chain = hyperframes.toolchain;
  auto& held = hold(row);
  hyperframes.set("snapshot-empty");
  const auto empty = sketch_stage(ctx, held, row, folder, plan, approval);
  ASSERT_TRUE(empty.as<Halt::Failure>());
  EXPECT_EQ(empty.as<Halt::Failure>()->message,
            "The frames couldn't be sketched. HyperFrames captured no frame. Resume to try again.");

  // The earlier switch is still set, and the message expected below shows that the failing
  // snapshot is the one reported.
  hyperframes.set("snapshot-fails");
  const auto halt = sketch_stage(ctx, held, row, folder, plan, approval);
  ASSERT_TRUE(halt.as<Halt::Failure>());
  // The ending "t. Resume" pins the join between reason and advice: a letter, then exactly one
  // full stop. A reason that brought its own stop would otherwise give two.
  EXPECT_THAT(halt.as<Halt::Failure>()->message,
              AllOf(StartsWith("The frames couldn't be sketched. HyperFrames snapshot"),
                    HasSubstr("Chrome couldn't start"), EndsWith("t. Resume to try again.")));
}

// Three failures are told apart by what a retry could change. A fetched font and unapproved words
// would come back on a resume, so their messages don't suggest one; a snapshot that fails may pass
// next time, so its message does.
TEST_F(TakeStages, AFailureThatAResumeWouldMeetAgainOffersNoResume) {
  const auto row = approved("running", "script");
  const auto folder = files(row);
  hyperframes.with_ffmpeg();
  studio.chain = hyperframes.toolchain;
  auto& held = hold(row);
  hyperframes.set("snapshot-fetches-font");
  const auto fetched = sketch_stage(ctx, held, row, folder, plan, approval);
  ASSERT_TRUE(fetched.as<Halt::Failure>());
  EXPECT_THAT(
      fetched.as<Halt::Failure>()->message,
      AllOf(StartsWith("The frames couldn't be sketched. HyperFrames went to fetch a font ("),
            EndsWith("A video is made offline with the fonts Vellacord ships, so it stops "
                     "here.")));
  // The take's view offers no retry of it, and a resume is refused.
  settle(database.lock(), row.id, fetched);
  EXPECT_EQ(column(row.id, "status"), "failed");
  EXPECT_FALSE(job(desk, row.id).resumable);

  // Same time of approval, different words: the refusal rests on the words alone.
  const take::Approval other{.approved_at = approval.approved_at, .words = "Other words."};
  const auto unapproved = assemble_stage(ctx, held, row, folder, plan, other, {});
  ASSERT_TRUE(unapproved.as<Halt::Failure>());
  EXPECT_EQ(unapproved.as<Halt::Failure>()->message,
            "The video couldn't be assembled. The script in the take's folder isn't the one whose "
            "words were approved. Start a new take.");

  // The font switch has to go first, so that the failure met by the assembly is the one a retry
  // may get past.
  hyperframes.clear("snapshot-fetches-font");
  hyperframes.set("snapshot-fails");
  const auto failed = assemble_stage(ctx, held, row, folder, plan, approval, {});
  ASSERT_TRUE(failed.as<Halt::Failure>());
  EXPECT_THAT(failed.as<Halt::Failure>()->message,
              AllOf(StartsWith("The video couldn't be assembled."),
                    EndsWith(". Resume to try again, or start a new take.")));
  EXPECT_TRUE(job(desk, row.id).resumable) << "a failure that a retry may get past offers one";
}

// The final render.

class Finals : public TakeStages {
 protected:
  /// A take at its final render, with its draft assembled and its narration mixed.
  Row at_final() {
    const auto row = approved("running", "final");
    const auto folder = files(row);
    hyperframes.with_ffmpeg();
    studio.chain = hyperframes.toolchain;
    const auto manifest = *voice::manifest(folder.folder());
    files::write_whole(hyperframes.control / "duration",
                       fmt::format("{}\n", manifest.total_seconds));
    // The draft counts as current only while this record matches the approved words and the frame
    // changes. `finish` passes the same words and an empty set of changes.
    folder.write("assemble/assembly.json",
                 assemble::Assembly{.words = approval.words, .changes = {}});
    folder.write_bytes("out/draft.mp4", "a draft");
    // A mixed narration is already in place, so the final stage has something to reuse. The filing
    // test checks that it does.
    folder.write_bytes("project/audio/narration.wav", "mixed");
    return row;
  }
  Halt finish(const Row& row) {
    return final_stage(ctx, hold(row), row, files(row), plan, approval, {});
  }
};

TEST_F(Finals, AFinishedVideoIsFiledUnderAFreeNameWithoutMixingItsNarrationAgain) {
  const auto row = at_final();
  const auto folder = files(row);
  const auto where = shelf(ctx, row);
  EXPECT_THAT(where.name, EndsWith(".recap"));
  // The name the video would get is occupied beforehand. Filing must choose another name in the
  // same folder and leave this copy as it is.
  const auto taken = where.folder / (where.name + ".mp4");
  files::make_folders(where.folder);
  files::write_whole(taken, "an earlier copy");

  const auto halt = finish(row);
  ASSERT_TRUE(halt.as<Halt::Done>());
  EXPECT_FALSE(halt.as<Halt::Done>()->detail);
  const auto finished = folder.read<assemble::Finished>("out/final.json");
  ASSERT_TRUE(finished && finished->exported);
  EXPECT_NE(fs::path(finished->exported->video), taken);
  EXPECT_EQ(fs::path(finished->exported->video).parent_path(), where.folder);
  EXPECT_EQ(read(finished->exported->video), "a video\n");
  EXPECT_EQ(read(finished->exported->poster), "picture\n");
  EXPECT_EQ(read(taken), "an earlier copy");
  EXPECT_EQ(read(folder.folder() / "out/poster.jpg"), "picture\n");
  EXPECT_EQ(finished->poster, "out/poster.jpg");
  const auto calls = read(hyperframes.control / "ffmpeg-args");
  EXPECT_THAT(calls, HasSubstr("-frames:v 1 -q:v 2"));
  // `loudnorm` is FFmpeg's loudness filter. Its absence from the recorded calls shows that the
  // narration wasn't mixed a second time.
  EXPECT_THAT(calls, Not(HasSubstr("loudnorm")));
  EXPECT_THAT(progress_lines(),
              ElementsAre("final: Rendering the final video.", "final: Writing the poster.",
                          "final: Filing the video with the lesson's downloads.",
                          "final: The video is finished."));
}

TEST_F(Finals, AFilingThatFailsStillFinishesAndARenderThatFailsWaitsAtThePreview) {
  const auto row = at_final();
  const auto folder = files(row);
  files::make_folders(studio.shelves.parent_path());
  // A plain file stands where the folder should go, so creating the folder fails whatever the
  // permissions of the account running the tests.
  files::write_whole(studio.shelves, "a file where the lessons folder goes");
  const auto unfiled = finish(row);
  // The render is what counts. A copy that fails is told in the detail and in `export_error`, and
  // the take is still done.
  ASSERT_TRUE(unfiled.as<Halt::Done>());
  EXPECT_THAT(*unfiled.as<Halt::Done>()->detail,
              AllOf(StartsWith("The video is finished, but it couldn't be copied to your lessons "
                               "folder ("),
                    EndsWith("). It is kept with the desk.")));
  const auto finished = folder.read<assemble::Finished>("out/final.json");
  EXPECT_FALSE(finished->exported);
  EXPECT_TRUE(finished->export_error);

  hyperframes.set("render-fails");
  const auto failed = finish(row);
  // A failed render goes back to the preview instead of failing the take, because the draft is
  // untouched and still current, as the last two checks show.
  ASSERT_TRUE(failed.as<Halt::AtGate>());
  EXPECT_EQ(failed.as<Halt::AtGate>()->stage, "preview");
  EXPECT_THAT(*failed.as<Halt::AtGate>()->detail,
              AllOf(StartsWith("The final render didn't finish. HyperFrames render"),
                    HasSubstr("exited with status 4.\nthe encoder gave up."),
                    Not(HasSubstr("Capturing frames")),
                    EndsWith(". Render the final video again, or change a frame.")));
  EXPECT_EQ(read(folder.folder() / "out/draft.mp4"), "a draft");
  EXPECT_TRUE(assemble::current(folder.folder(), approval.words, {}));
}

// The three refusals are met one at a time: wrong stage, locked desk, then outdated draft. The
// condition before is put right each time, so a message can only come from the check it is meant
// for.
TEST_F(Finals, TheFinalRenderIsAskedForOnlyOfACurrentDraftAtThePreviewOfAFreeDesk) {
  const auto row = at_final();
  const auto folder = files(row);
  const auto waiting_at = [&](std::string_view stage) {
    database.lock()->run("UPDATE lesson_video SET status='awaiting',stage=?2 WHERE id=?1", row.id,
                         stage);
  };
  // The board the draft was assembled from.
  frames::Board board{.words = approval.words};
  // The draft is judged against the frames as they are now, so the board needs an entry and a
  // still for each frame of the storyboard.
  for (const auto& frame : plan.storyboard.frames) {
    board.frames.push_back(
        {.id = frame.id, .template_ = frame.template_, .snapshot = "sketch/" + frame.id + ".png"});
    folder.write_bytes("sketch/" + frame.id + ".png", "still");
  }
  folder.write("sketch/board.json", board);

  waiting_at("sketch_board");
  EXPECT_EQ(reva::test::error_of([&] { render_final(ctx, row.id); }),
            "This take isn't waiting at its preview, so its final video can't be rendered now.");
  waiting_at("preview");
  kiosk = true;
  EXPECT_EQ(reva::test::error_of([&] { render_final(ctx, row.id); }),
            "The desk is locked for study. Render the final video once the session is over.");
  kiosk = false;
  fs::remove(folder.folder() / "out/draft.mp4");
  EXPECT_EQ(reva::test::error_of([&] { render_final(ctx, row.id); }),
            "The draft doesn't show the frames as they are now. Resume the video to assemble it "
            "again.");
  // A refused request leaves the take where it was, still waiting at its preview.
  EXPECT_EQ(column(row.id, "status||stage"), "awaitingpreview");

  // Putting the draft back is the only change since the last refusal, and the same call now sends
  // the take on to its final render.
  folder.write_bytes("out/draft.mp4", "a draft");
  const auto view = render_final(ctx, row.id);
  EXPECT_EQ(view.status + "@" + view.stage, "running@final");
  EXPECT_EQ(registry.advancing(), row.id);
}

// A change of one frame at the preview.

TEST_F(TakeStages, AChangeAtThePreviewSendsTheTakeOnOrPutsItsDraftBack) {
  const auto row = approved("running", "script");
  const auto folder = files(row);
  studio.chain = hyperframes.toolchain;
  ASSERT_TRUE(sketch_stage(ctx, hold(row), row, folder, plan, approval).as<Halt::AtGate>());
  // `change_frame` sends the take on by itself, so the hold used for sketching has to be released
  // first.
  holds.clear();
  database.lock()->run("UPDATE lesson_video SET status='awaiting',stage='preview' WHERE id=?1",
                       row.id);
  const auto made = making(ctx, row, folder, plan);
  const frames::SketchInputs assembled{
      folder.folder(),       plan,
      made.changes,          made.lesson,
      made.manifest,         approval.words,
      hyperframes.toolchain, frames::Kit::required(reva::test::sandbox())};
  // Writes the page as an assembled draft would have it. Its text is kept so the test can see
  // whether a failed change puts it back exactly.
  frames::write_index(assembled, true);
  const auto index = read(folder.folder() / "project/index.html");
  frames::Changes after;
  after.words["l3"] = "Memory answers hits";

  hyperframes.set("check-fails");
  EXPECT_THAT(reva::test::error_of([&] {
                // The gate lives inside the lambda, so the exception destroys it before the second
                // attempt makes its own gate for the same take.
                Gate gate{ctx, row.id};
                change_frame(ctx, gate, "f3", plan, made, {}, after);
              }),
              AllOf(StartsWith("The frame is unchanged. "), HasSubstr("the page threw")));
  // A change that fails its check is undone as a whole: the row still waits at the preview, the
  // page is the same as before, no change is recorded and nothing is left running.
  EXPECT_EQ(column(row.id, "status||stage"), "awaitingpreview");
  EXPECT_EQ(read(folder.folder() / "project/index.html"), index);
  EXPECT_EQ(frames::changes(folder.folder()), frames::Changes{});
  EXPECT_FALSE(registry.running());

  hyperframes.clear("check-fails");
  Gate gate{ctx, row.id};
  const auto view = change_frame(ctx, gate, "f3", plan, made, {}, after);
  // A change that passes goes straight to assembly, without another wait at the board, and the
  // recorded changes are now the ones the next draft is built from.
  EXPECT_EQ(view.status + "@" + view.stage, "running@assemble");
  EXPECT_TRUE(folder.read<frames::SketchApproval>("sketch/approval.json"));
  EXPECT_EQ(frames::changes(folder.folder()), after);
  EXPECT_EQ(registry.advancing(), row.id);
}

}  // namespace
}  // namespace reva::video::flow

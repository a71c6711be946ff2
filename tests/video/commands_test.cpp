/*
 * Runs the real desk program and talks to it by command name, checking its replies, its refusals
 * word for word and the events it sends. Tests that need a lesson or a take put it into the
 * database, and where needed the data folder, before the desk starts, since both sides share
 * these. Several tests then change files or the row under the desk's feet, or run two desks at
 * once, to see what the next command makes of it. The last test covers what a desk does at
 * start-up about a stage left running.
 */
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>

#include "agents/job/processes.hpp"
#include "agents/job/spec.hpp"
#include "base/descriptor.hpp"
#include "base/files.hpp"
#include "storage/setup.hpp"
#include "support/database.hpp"
#include "support/desk.hpp"
#include "support/sandbox.hpp"
#include "system/processes/child.hpp"
#include "video/fixture.hpp"
#include "video/frames/kit.hpp"
#include "video/standin.hpp"
#include "video/take/files.hpp"
#include "video/takes.hpp"

namespace reva::video {
namespace {

using namespace testing;

TEST(VideoCommands, AnswerThroughTheDesk) {
  // The sign-in checks run the tutors' programs, which a desk runs only once it is set up.
  {
    // The connection lives only in this block and is gone by the time the desk starts on the same
    // database.
    Connection db = reva::test::seeded_database();
    db::mark_set_up(db);
  }
  reva::test::Desk desk;
  // No stage is running, so there is nothing to stop and the answer is false, not an error.
  EXPECT_EQ(json::write(desk.call("stop_video_stage")), "false");
  const auto rows = desk.call("get_video_eligibility", {{"force", true}});
  ASSERT_EQ(rows.size(), 13);
  EXPECT_EQ(
      json::write(rows[3]["reason"]),
      R"("Vellacord can't read this tool's usage or limits, so it can't warn you or stop at your cap.")");
  EXPECT_EQ(desk.rejection("get_video_brief",
                           {{"sessionId", "study-missing"}, {"choices", {{"tier", "template"}}}}),
            "This lesson is no longer on this desk. Open Classes to see what is.");
  EXPECT_THAT(
      desk.rejection("get_video_brief", {{"sessionId", "s"}, {"choices", {{"tier", "huge"}}}}),
      HasSubstr("unknown variant `huge`"));
}

// The desk looks for its tools anew for every brief: the brief holds a template take back for as
// long as one is missing.
TEST(VideoCommands, TheBriefOfADeskWithoutTheVideoToolsHoldsATakeBackAndSaysHowToInstallThem) {
  // Declared outside the block because the lesson's id is needed after the connection that made it
  // is gone.
  std::string session;
  {
    auto db = reva::test::study_database();
    session = test::finished_lesson(db);
  }
  reva::test::Desk desk;
  // Asks for a new brief at each call, so the checks below see the tools as they are at that
  // moment.
  const auto blockers = [&] {
    return desk
        .call("get_video_brief", {{"sessionId", session}, {"choices", {{"tier", "template"}}}})
        .at("blockers")
        .get<std::vector<std::string>>();
  };
  // Matches either of the two tool sentences this test knows. The brief may hold other blockers,
  // so only these are required to be absent once the tools are there.
  const auto of_tools = [](const std::string& blocker) {
    return blocker.find("FFmpeg") != std::string::npos ||
           blocker.find("video tools") != std::string::npos;
  };
  EXPECT_THAT(blockers(), Contains("The video tools aren't ready: no Node 22.12 or newer. Install "
                                   "them in Settings, on the Voices tab."));

  // Placed while the desk is already running: the next brief has to find them without a restart.
  test::place_found_tools(reva::test::Desk::data_folder());
  EXPECT_THAT(blockers(), Not(Contains(Truly(of_tools))));
  // Only ffprobe goes, and that is enough: the pair counts as present only when both programs are.
  fs::remove(reva::test::sandbox() / "bin/ffprobe");
  EXPECT_THAT(blockers(),
              Contains("A video is assembled with FFmpeg and its ffprobe, and this machine doesn't "
                       "have both. Settings, on the Voices tab, says how to install them."));
}

// A release is one file: the desk alone in a folder writes out the kit it carries.
TEST(VideoCommands, TheDeskAloneInAFolderHasItsTemplateKit) {
  std::string session;
  {
    auto db = reva::test::study_database();
    session = test::finished_lesson(db);
  }
  // The folder holds the program and nothing else, so the kit can't come from resources lying
  // beside it.
  const auto alone = reva::test::sandbox() / "alone";
  files::make_folders(alone);
  fs::copy_file(reva::test::build_folder() / "vellacord-headless", alone / "vellacord-headless");
  reva::test::Desk desk{{}, alone / "vellacord-headless"};
  const auto brief =
      desk.call("get_video_brief", {{"sessionId", session}, {"choices", {{"tier", "template"}}}});
  EXPECT_THAT(brief["blockers"].get<std::vector<std::string>>(),
              Not(Contains(std::string{frames::kit_missing_words})));
  const auto kits = files::names_in(reva::test::Desk::data_folder() / "video-templates");
  // The test doesn't fix the name of the kit's folder; it takes the only entry there, so a second
  // one would make kits[0] ambiguous.
  ASSERT_EQ(kits.size(), 1);
  const auto kit = reva::test::Desk::data_folder() / "video-templates" / kits[0];
  EXPECT_TRUE(frames::Kit::locate(kit));

  // Left so by a power cut, the kit is written again whole at the next brief.
  fs::remove(kit / "title.html");
  // Together with the file removed above this covers two kinds of damage: one missing and one
  // present but empty.
  files::write_whole(kit / "diagrams.mjs", "");
  // The reply is not looked at; the call is made because asking for a brief is what repairs the
  // kit.
  desk.call("get_video_brief", {{"sessionId", session}, {"choices", {{"tier", "template"}}}});
  const auto built = reva::test::build_folder() / "resources/video-templates";
  // Compared with the build's own files, so the repair has to restore the content and not just the
  // names.
  for (const auto* name : {"title.html", "diagrams.mjs"})
    EXPECT_EQ(files::try_read(kit / name), files::read(built / name)) << name;
}

// The tests' desks, and any second program on the folder, ask for the kit beside each other: each
// writes its own and leaves the other's alone, so both find one whole.
TEST(VideoCommands, TwoDesksFindingTheKitDamagedAtOnceBothHaveItWhole) {
  std::string session;
  {
    auto db = reva::test::study_database();
    session = test::finished_lesson(db);
  }
  reva::test::Desk first;
  reva::test::Desk second;
  const Json brief = {{"sessionId", session}, {"choices", {{"tier", "template"}}}};
  const auto kit_words = Contains(StartsWith("Vellacord's video templates"));
  const auto blockers = [](const Json& reply) {
    return reply["blockers"].get<std::vector<std::string>>();
  };
  // This first brief also writes the kit out, which the next lines rely on: names_in(kits).at(0)
  // needs an entry to find.
  ASSERT_THAT(blockers(first.call("get_video_brief", brief)), Not(kit_words));
  const auto kits = reva::test::Desk::data_folder() / "video-templates";
  const auto kit = kits / files::names_in(kits).at(0);

  // Whether the two desks collide depends on timing, so the damage is repeated 40 times to give
  // them many chances.
  for (int round = 0; round < 40; ++round) {
    files::write_whole(kit / "diagrams.mjs", "");
    // Both requests go out before either reply is read. With call() the first desk would be done
    // before the second began, and they would not meet.
    const auto asked =
        std::pair{first.send("get_video_brief", brief), second.send("get_video_brief", brief)};
    EXPECT_THAT(blockers(first.reply(asked.first)), Not(kit_words)) << round;
    EXPECT_THAT(blockers(second.reply(asked.second)), Not(kit_words)) << round;
    ASSERT_TRUE(frames::Kit::locate(kit)) << round;
  }
  // One entry is left after all the rounds: no half-written copy stays behind, and both desks
  // settled on the same folder.
  EXPECT_THAT(files::names_in(kits), ElementsAre(kit.filename()));
}

// Another program that holds the folder of kits holds the desk neither for ever nor past its quit:
// the brief says what it waited for, and a quit ends the desk while the next brief waits.
TEST(VideoCommands, AFolderOfKitsHeldElsewhereHoldsBackNoBriefAndNoQuit) {
  std::string session;
  {
    auto db = reva::test::study_database();
    session = test::finished_lesson(db);
  }
  const auto kits = reva::test::Desk::data_folder() / "video-templates";
  files::make_folders(kits);
  // The lock taken next belongs to this open descriptor and lasts until it is closed. O_CLOEXEC
  // keeps the desk, started afterwards, from inheriting a copy of it.
  const Descriptor other{::open(kits.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  // LOCK_NB makes this fail at once, not hang, should something else hold the folder already.
  ASSERT_EQ(::flock(other.get(), LOCK_EX | LOCK_NB), 0);
  reva::test::Desk desk;
  const Json brief = {{"sessionId", session}, {"choices", {{"tier", "template"}}}};

  const auto began = std::chrono::steady_clock::now();
  EXPECT_THAT(desk.call("get_video_brief", brief)["blockers"].get<std::vector<std::string>>(),
              Contains(StartsWith("Vellacord waited 20 seconds for the folder of its video "
                                  "templates")));
  // The desk itself gives up after 20 seconds; the wider limit of a minute leaves room for a slow
  // machine.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::minutes{1});

  // Sent without waiting for a reply, so the desk can be told to quit while this brief waits for
  // the folder.
  desk.send("get_video_brief", brief);
  // Gives the desk time to take up the request and start waiting; a quit sent at once might come
  // before that.
  std::this_thread::sleep_for(std::chrono::milliseconds{500});
  const auto quitting = std::chrono::steady_clock::now();
  EXPECT_EQ(desk.quit(), 0);
  // About 19.5 of the 20 seconds are still to go when the quit is sent, so a desk that sat out its
  // wait first would miss this limit of ten.
  EXPECT_LT(std::chrono::steady_clock::now() - quitting, std::chrono::seconds{10});
}

TEST(VideoCommands, KeepTheVideoSettingsAndTheNoticeAcknowledged) {
  reva::test::Desk desk;
  EXPECT_EQ(desk.call("get_video_settings")["settings"]["runner"], "claude-cli");
  // The spaces around the runner are there on purpose: the saved name has to come back trimmed.
  const auto saved = desk.call(
      "set_video_settings",
      {{"runner", "  codex-cli "}, {"model", "gpt-5.5-codex"}, {"monthlyBudgetUsd", 140.5}});
  EXPECT_EQ(saved["runner"], "codex-cli");
  EXPECT_EQ(saved["monthly_budget_usd"], 140.5);
  EXPECT_EQ(desk.rejection("set_video_settings",
                           {{"runner", "Claude Code"}, {"model", "x"}, {"monthlyBudgetUsd", 1}}),
            "Videos are made through Claude Code or Codex only.");
  // The refused save left the earlier runner in place.
  EXPECT_EQ(desk.call("get_video_settings")["settings"]["runner"], "codex-cli");
  // Only the version of the notice now in force can be acknowledged: 2 is refused, 1 is taken and
  // then shows in the settings.
  EXPECT_EQ(desk.rejection("acknowledge_video_consent", {{"version", 2}}),
            "The cost notice changed. Read it again before making a video.");
  EXPECT_EQ(json::write(desk.call("acknowledge_video_consent", {{"version", 1}})), "null");
  EXPECT_EQ(desk.call("get_video_settings")["settings"]["consent_version"], 1);
}

/// A take waiting at its script, written straight into the desk's table and data folder.
void waiting_take(Connection& db) {
  db::mark_set_up(db);
  db.run(
      "INSERT INTO lesson_video (id, video_id, take_no, session_id, runner, tier, status, stage, "
      "project_dir, cap_usd, created_at, updated_at) VALUES ('video-1-t1', 'video-1', 1, "
      "'study-1', 'claude-cli', 'template', 'awaiting', 'script', 'video/study-1/video-1-t1', "
      "5.0, 'now', 'now')");
  // The same folder as project_dir in the row above, which is relative to the data folder. The two
  // have to agree, or the desk would not find the plan.
  const take::Files files{reva::test::Desk::data_folder() / "video/study-1/video-1-t1"};
  files.write("plan.json", video::test::plan());
}

TEST(VideoCommands, RunTheFlowAndAnnounceWhatChanged) {
  auto db = reva::test::seeded_database();
  waiting_take(db);
  reva::test::Desk desk;
  EXPECT_EQ(desk.rejection("get_video_job", {{"id", "video-9-t1"}}),
            "This video no longer exists.");
  // The command lacks its openingConfirmed argument, and the refusal names it.
  EXPECT_THAT(desk.rejection("approve_script", {{"id", "video-1-t1"}}),
              HasSubstr("openingConfirmed"));

  // The note's outer spaces are dropped before it is stored, so " warmer " comes back as "warmer".
  const auto marked =
      desk.call("mark_script_lines",
                {{"id", "video-1-t1"}, {"marks", {{{"line_id", "l2"}, {"note", " warmer "}}}}});
  EXPECT_EQ(json::write(marked["marks"]), R"([{"line_id":"l2","note":"warmer"}])");
  EXPECT_EQ(desk.next_event("video:changed"), Json({{"id", "video-1-t1"},
                                                    {"video_id", "video-1"},
                                                    {"session_id", "study-1"},
                                                    {"status", "awaiting"},
                                                    {"stage", "script"}}));
  // The request carries no confirmation of the cost notice, so it is refused before any revision
  // starts.
  EXPECT_EQ(desk.rejection("revise_script", {{"id", "video-1-t1"}}),
            "The cost notice changed. Read it and tick its box before going on.");
  const auto listed = desk.call("list_lesson_videos", {{"sessionId", " study-1 "}});
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed[0]["title"], "Why caches feel fast");

  EXPECT_EQ(json::write(desk.call("discard_video", {{"id", "video-1-t1"}})), "null");
  // The lesson's folder goes too, not just the take's own, as this was its only take.
  EXPECT_FALSE(fs::exists(reva::test::Desk::data_folder() / "video/study-1"));
  // The discarded take is still known, so the refusal differs from the one for video-9-t1 above,
  // which never existed.
  EXPECT_EQ(desk.rejection("mark_script_lines", {{"id", "video-1-t1"}, {"marks", Json::array()}}),
            "This video was discarded; its files are gone.");
}

TEST(VideoCommands, AnApprovedBoardRunsOnInATaskOfItsOwn) {
  auto db = reva::test::seeded_database();
  waiting_take(db);
  db.run("UPDATE lesson_video SET stage='sketch_board'");
  const take::Files files{reva::test::Desk::data_folder() / "video/study-1/video-1-t1"};
  const auto plan = video::test::plan();
  video::test::NamingVoice named;
  // The voice clips and the board are made from the same plan that waiting_take stored, so the
  // take stands at its sketch board with what an approval needs.
  voice::voice_script(named, files.folder(), {}, {.engine = "piper", .voice = "amy"}, plan.script,
                      agents::VideoTier::Template);
  video::test::lay_board(files, plan);

  reva::test::Desk desk;
  // The reply comes while the take still runs; how it ends is learnt only from the events.
  const auto approved = desk.call("approve_sketch", {{"id", "video-1-t1"}});
  EXPECT_EQ(approved["status"], "running");
  // The loop goes on in the take's own task, and fails the take: its folder holds no brief.
  Json changed;
  // Skips the events of a take still running and stops at the first with another status, however
  // many come before it.
  do {
    changed = desk.next_event("video:changed");
  } while (changed["status"] == "running");
  EXPECT_EQ(changed["status"], "failed");
  EXPECT_EQ(desk.call("get_video_job", {{"id", "video-1-t1"}})["stop_detail"],
            "This video's folder has lost its brief. Start a new take.");
}

}  // namespace
}  // namespace reva::video

namespace reva::video {
namespace {

TEST(VideoStartUp, EndsTheStageALastRunLeftBehindAndMarksItsTakeInterrupted) {
  auto db = reva::test::seeded_database();
  // A real process stands in for the stage. The expected 128 + SIGTERM is 143, a shell's way of
  // reporting an end by that signal; a forced kill would give another number.
  process::Child left{{.program = "sh", .args = {"-c", "sleep 300"}}, {}};
  // The row claims the stage is still running and names its process by id and start time. The
  // start time matters because the system may hand the same id to a later process.
  db.run(
      "INSERT INTO lesson_video (id, video_id, take_no, session_id, runner, tier, status, stage, "
      "cap_usd, pgid, process_started_at, created_at, updated_at) VALUES ('take-1', 'video-1', 1, "
      "'study-1', 'claude-cli', 'template', 'running', 'plan', 5.0, ?1, ?2, 'now', 'now')",
      static_cast<std::int64_t>(left.pid()),
      agents::job::stamp(*agents::job::process_start_time(left.pid())));
  reva::test::Desk desk;
  // Once this is answered the desk is up, and the test can look at what became of the process.
  desk.call("stop_video_stage");
  // Its sleep was asked first, and the shell ended of that: nothing had to be killed.
  EXPECT_EQ(left.wait_for(std::chrono::seconds{5}), 128 + SIGTERM);
  // Both columns are joined into one value, so a single read checks the status and the reason for
  // the stop together.
  EXPECT_EQ(db.one<std::string>("SELECT status || '|' || stop_kind FROM lesson_video"),
            "interrupted|quit");
}

}  // namespace
}  // namespace reva::video

// Takes brought back through the desk's own commands: after their cap, and after the desk was
// killed while a stage ran. A scripted Claude Code plans and the stand-in narrator voices; the
// video tools are stand-ins that the takes never reach.

#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "support/desk.hpp"
#include "support/timetable.hpp"
#include "support/voices.hpp"
#include "video/scripted_claude.hpp"
#include "video/standin.hpp"
#include "video/takes.hpp"

namespace reva::video {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class Resuming : public Test {
 protected:
  Resuming() {
    test::install_scripted_claude();
    reva::test::install_piper();
    reva::test::place_piper_voice(audio::voices_dir(reva::test::Desk::data_folder()),
                                  "en_US-amy-medium");
    test::place_found_tools(reva::test::Desk::data_folder());
    {
      auto db = reva::test::study_database();
      session = test::finished_lesson(db);
    }
    desk.emplace();
  }

  /// Starts the lesson's video as its brief offers it, with a cap of $5.
  std::string start() {
    desk->call("acknowledge_video_consent", {{"version", 1}});
    const Json choices = {{"tier", "template"}};
    const auto brief =
        desk->call("get_video_brief", {{"sessionId", session}, {"choices", choices}});
    const auto& confirm = brief["confirm"];
    EXPECT_EQ(confirm["cap_usd"], 5) << brief;
    const Json request = {
        {"session_id", session},
        {"choices", choices},
        {"confirmed",
         {{"kind", confirm["kind"]}, {"ticked", true}, {"cap_usd", confirm["cap_usd"]}}}};
    return desk->call("start_video", {{"request", request}})["id"].get<std::string>();
  }
  /// The take's status and stage once it has stopped running.
  std::string settled(const std::string& id) {
    Json job;
    const auto stopped = reva::test::eventually(
        [&] {
          job = desk->call("get_video_job", {{"id", id}});
          if (job["status"] != "running") return true;
          std::this_thread::sleep_for(100ms);
          return false;
        },
        120s);
    if (!stopped) return "still running";
    if (job["status"] == "failed") return "failed: " + job["stop_detail"].dump();
    return fmt::format("{}@{} {}", job["status"].get<std::string>(),
                       job["stage"].get<std::string>(),
                       job["stop_kind"].is_string() ? job["stop_kind"].get<std::string>() : "-");
  }
  Json job(const std::string& id) { return desk->call("get_video_job", {{"id", id}}); }
  /// The process of the pass that works on, once it has started.
  static std::optional<pid_t> working() {
    std::optional<pid_t> pid;
    reva::test::eventually(
        [&] {
          const auto text = files::try_read(reva::test::home() / "working");
          if (text && text->ends_with('\n')) pid = std::stoi(*text);
          return pid.has_value();
        },
        60s);
    return pid;
  }

  std::string session;
  std::optional<reva::test::Desk> desk;
};

TEST_F(Resuming, ATakePausedAtItsCapGoesOnWithARaisedCap) {
  test::claude_works_on({test::claude_turn(100000, 1000000)});
  const auto id = start();
  EXPECT_EQ(settled(id), "paused@plan cap");
  const auto spent = job(id)["spent_usd"].get<double>();
  EXPECT_GT(spent, 5);
  EXPECT_EQ(desk->rejection("resume_video", {{"request", {{"id", id}}}}),
            "This video reached its $5 cap. Raise the cap to go on.");

  test::claude_answers();
  const auto resumed =
      desk->call("resume_video", {{"request", {{"id", id}, {"cap_usd", std::ceil(spent) + 5}}}});
  EXPECT_EQ(resumed["status"], "running");
  EXPECT_EQ(settled(id), "awaiting@script -");
  EXPECT_EQ(job(id)["cap_usd"], std::ceil(spent) + 5);
}

TEST_F(Resuming, ATakeWhoseDeskWasKilledMidStageIsInterruptedAndResumesToItsScript) {
  test::claude_works_on();
  const auto id = start();
  const auto stage = working();
  ASSERT_TRUE(stage);
  desk->kill();
  // The stage's minder ends it with the desk; the next start finds its take interrupted.
  test::claude_answers();
  desk.emplace();
  EXPECT_EQ(settled(id), "interrupted@plan quit");
  EXPECT_TRUE(reva::test::eventually([&] { return ::kill(*stage, 0) != 0; }, 10s));

  desk->call("resume_video", {{"request", {{"id", id}}}});
  EXPECT_EQ(settled(id), "awaiting@script -");
  EXPECT_EQ(job(id)["spent_usd"], 0.04) << "the plan and its review, once each";
}

}  // namespace
}  // namespace reva::video

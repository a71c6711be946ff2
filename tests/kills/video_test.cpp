#include <fmt/core.h>
#include <gmock/gmock.h>

#include "base/files.hpp"
#include "base/lists.hpp"
#include "base/text.hpp"
#include "kills/trials.hpp"
#include "support/enrolment.hpp"
#include "support/processes.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "system/processes/group_records.hpp"
#include "video/standin.hpp"

namespace reva::test::kills {
namespace {

const std::string course = "system-design";

/// A learner who makes a video of a finished lesson. Claude Code is signed in to a subscription;
/// in a take's folder it notes its process id and works on without answering, so a take always
/// has a stage running when the desk is killed. It teaches the lessons as the scripted tutor.
class VideoTake : public testing::Test {
 protected:
  VideoTake() {
    install_script("claude", fmt::format(R"(if [ "$1 $2" = "auth status" ]; then
  echo '{{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"max"}}'
  exit 0
fi
case "$PWD" in
  */video/*) started=$(cut -d' ' -f22 /proc/$$/stat); echo "$$ $started" >> "$HOME/video-agents"
    cat > /dev/null; exec sleep 600 ;;
esac
exec '{}' "$@")",
                                         Tutor::program().string()));
    reva::video::test::place_found_tools(Desk::data_folder());
  }

  /// Finishes today's lesson of the class, whose video is then made, with the cost notice read.
  /// The class's midnight time is then let go: from half an hour before midnight it would keep
  /// any video from starting, and these trials are about the take, not about classes.
  void finish_a_lesson() {
    enrol(desk, course);
    const auto slot = book_daily(desk, course);
    const Json lesson = todays_lesson(desk, course);
    finish_lesson(desk, lesson);
    desk.call("delete_classroom_slot", {{"id", slot}});
    session = lesson.at("session_id").get<std::string>();
    desk.call("acknowledge_video_consent", {{"version", 1}});
  }

  /// Starts the lesson's video as its brief offers it.
  std::string start() {
    const Json choices = {{"tier", "template"}};
    const Json brief = desk.call("get_video_brief", {{"sessionId", session}, {"choices", choices}});
    const auto& confirm = brief.at("confirm");
    const Json request = {
        {"session_id", session},
        {"choices", choices},
        {"confirmed",
         {{"kind", confirm.at("kind")}, {"ticked", true}, {"cap_usd", confirm.at("cap_usd")}}}};
    return desk.call("start_video", {{"request", request}}).at("id").get<std::string>();
  }

  /// Starts the take, or brings it back, and watches it run until the kill.
  void make() {
    if (take.empty()) {
      take = start();
    } else {
      EXPECT_EQ(desk.call("resume_video", {{"request", {{"id", take}}}}).at("status"), "running");
    }
    running = true;
    for (;;) desk.call("get_video_job", {{"id", take}});
  }

  /// No take runs after the restart, and the one that ran at the kill is interrupted and resumable.
  /// A kill before the start was answered may leave its take a draft, which the next start turns
  /// down; at most one take is then neither.
  void expect_interrupted() {
    const Json takes = desk.call("list_lesson_videos", {{"sessionId", session}});
    std::vector<std::string> begun;
    for (const auto& each : takes) {
      const auto status = each.at("status").get<std::string>();
      if (status != "draft" && status != "cancelled")
        begun.push_back(each.at("id").get<std::string>());
    }
    EXPECT_LE(begun.size(), 1) << takes;
    if (take.empty() && !begun.empty()) take = begun[0];
    if (take.empty()) return;
    const Json job = desk.call("get_video_job", {{"id", take}});
    if (running) {
      EXPECT_EQ(job.at("status"), "interrupted") << job;
    } else {
      EXPECT_NE(job.at("status"), "running") << job;
    }
    running = false;
  }

  /// The stages that the kill left running are ended by the next start. An agent is told by its
  /// start as well as its id, which the system gives to another process once it has ended.
  static void expect_no_agent_left() {
    const auto noted = files::try_read(home() / "video-agents").value_or("");
    for (const auto line : text::lines(noted)) {
      const auto words = text::words(line);
      ASSERT_EQ(words.size(), 2) << line;
      const pid_t agent = std::stoi(std::string{words[0]});
      const auto still_runs = [&] {
        const auto stamp = process::start_stamp(agent);
        return stamp && stamp->ends_with(fmt::format("/{}", words[1])) &&
               lists::contains(processes_of_this_test(), agent, &Running::pid);
      };
      EXPECT_TRUE(eventually([&] { return !still_runs(); }, std::chrono::seconds{10}))
          << "the agent " << agent << " outlived the restart";
    }
  }

  Tutor tutor;
  Desk desk;
  std::string session;
  std::string take;
  bool running = false;
};

TEST_F(VideoTake, ATakeRunningAtAKillIsInterruptedAndResumes) {
  finish_a_lesson();

  Trials trials{"video", 0.1};
  int mid_stage = 0;
  for (int trial = 0; trial < trials.count(); ++trial) {
    SCOPED_TRACE(fmt::format("kill {} of the video trials", trial + 1));
    kill_during(desk, trials.moment(std::chrono::milliseconds{400}), [&] { make(); });
    mid_stage += running;
    desk.restart();
    expect_sound_database();
    expect_interrupted();
    expect_no_agent_left();
    if (HasFailure()) break;
  }
  std::cout << fmt::format("{} of {} kills came while a stage ran\n", mid_stage, trials.count());
}

TEST_F(VideoTake, ADeskThatEndsWhileAStageRunsStopsItAndEndsAtOnce) {
  finish_a_lesson();
  take = start();
  running = true;
  ASSERT_TRUE(
      eventually([] { return fs::exists(home() / "video-agents"); }, std::chrono::seconds{20}))
      << "the take's stage never started its agent";

  // The end of its input ends this desk without the menu's quit, as a session's end ends the app.
  const auto ending = std::chrono::steady_clock::now();
  EXPECT_EQ(desk.quit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds{15});
  expect_no_agent_left();

  desk.restart();
  expect_interrupted();
}

}  // namespace
}  // namespace reva::test::kills

#include <chrono>
#include <set>
#include <thread>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "audio/discovery.hpp"
#include "base/files.hpp"
#include "base/time.hpp"
#include "kills/trials.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"

namespace reva::test::kills {
namespace {

const std::string course = "linux-bash";
const Json the_class{{"subjectId", course}};

/// Whether the file is a WAV whose header counts every byte that it holds.
bool whole_wav(const fs::path& file) {
  if (!files::exists(file)) return false;
  const auto bytes = files::read(file);
  if (bytes.size() < 44 || !bytes.starts_with("RIFF")) return false;
  const auto* size = reinterpret_cast<const unsigned char*>(bytes.data() + 4);
  const std::size_t counted = size[0] | size[1] << 8 | size[2] << 16 | std::size_t{size[3]} << 24;
  return counted + 8 == bytes.size();
}

/// A learner who listens to each day's lesson in two Piper voices; the desk is killed while the
/// dialogue is written or voiced, or after.
class Narration : public testing::Test {
 protected:
  Narration() {
    install_piper();
    for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
      place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
    }
  }

  void finish(const Json& lesson) {
    Json check = answer_check(desk, lesson, 5);
    check["reflection"] = "";
    desk.call("submit_class_check", check);
  }

  /// Today's lesson, listened to until its narration ends, then studied.
  void listen() {
    if (const Json open = desk.call("resume_classroom_session", the_class); !open.is_null()) {
      finish(open.at("lesson"));
    }
    const Json lesson = todays_lesson(desk, course);
    const auto id = lesson.at("session_id").get<std::string>();
    sessions.insert(id);
    for (;;) {
      // An earlier lesson's narration, made again after a kill, tells of itself too.
      const Json told = desk.next_event("audio:state");
      if (told.at("session_id") != id) continue;
      const auto status = told.at("status").get<std::string>();
      if (status == "ready") ready.insert(id);
      if (status != "writing" && status != "rendering") break;
    }
    finish(lesson);
  }

  /// No narration is left half done once the desk has made again what the kill cut off, and a
  /// ready one has every line voiced whole.
  void expect_settled() {
    for (const auto& id : sessions) {
      SCOPED_TRACE(id);
      // A narration that the kill cut off is made again as the desk starts: wait for it to end.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{60};
      Json audio = desk.call("get_lesson_audio", {{"sessionId", id}});
      while (!audio.is_null() && std::chrono::steady_clock::now() < deadline &&
             (audio.at("status") == "writing" || audio.at("status") == "rendering")) {
        std::this_thread::sleep_for(std::chrono::milliseconds{50});
        audio = desk.call("get_lesson_audio", {{"sessionId", id}});
      }
      if (audio.is_null()) continue;
      const auto status = audio.at("status").get<std::string>();
      EXPECT_THAT(status, testing::AnyOf("ready", "failed"));
      if (ready.contains(id)) {
        EXPECT_EQ(status, "ready") << "a finished narration was lost";
      }
      if (status != "ready" || audio.at("speak").get<bool>()) continue;
      for (const auto& line : audio.at("lines")) {
        EXPECT_TRUE(whole_wav(line.at("file").get<std::string>())) << line;
      }
    }
  }

  Tutor tutor;
  Desk desk;
  std::set<std::string> sessions;
  std::set<std::string> ready;
};

TEST_F(Narration, ANarrationCutOffByAKillIsReadyOrFailedAfterTheRestart) {
  enrol(desk, course, R"({"audio": {"enabled": true, "engine": "piper"}})");
  book_daily(desk, course);
  Trials trials{"narration", 0.2};
  const Date first_day = time::parse_date(time::study_day()).value();
  int cut = 0;
  for (int trial = 0; trial < trials.count(); ++trial) {
    SCOPED_TRACE(fmt::format("kill {} of the narration trials", trial + 1));
    // The whole lesson, narration and all, takes about a fifth of a second here.
    cut += kill_during(desk, trials.moment(std::chrono::milliseconds{250}), [&] { listen(); });
    set_env("VELLACORD_DATE", time::format_date(first_day + std::chrono::days{trial + 1}));
    desk.restart();
    expect_sound_database();
    expect_settled();
    if (HasFailure()) break;
  }
  std::cout << fmt::format("{} of {} narrations finished; {} of {} kills cut a lesson short\n",
                           ready.size(), sessions.size(), cut, trials.count());
}

}  // namespace
}  // namespace reva::test::kills

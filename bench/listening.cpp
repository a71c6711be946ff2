// How much of writing a lesson's audio is the desk's own work, beside the speech engine's.

#include <gtest/gtest.h>

#include "audio/discovery.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/voices.hpp"

namespace reva::bench {
namespace {

using test::Desk;

constexpr int lessons = 8;

/// The stand-in Piper, which notes how long each of its runs takes, in nanoseconds. Its own shell's
/// start counts as the desk's, so the share measured is, if anything, too high.
void install_timed_piper() {
  test::install_script("piper", R"(
    start=$(date +%s%N)
    [ "$1" = --help ] && { echo "usage: piper -m MODEL --model MODEL -f FILE"; exit 0; }
    while [ $# -gt 0 ]; do case "$1" in -f) out=$2; shift ;; esac; shift; done
    /usr/bin/espeak-ng -w "$out" --stdin
    echo $(($(date +%s%N) - start)) >>"$HOME/engine-ns")");
}

double engine_milliseconds(const fs::path& notes) {
  const auto noted = files::read(notes);
  files::remove(notes);
  double total = 0;
  for (const auto word : text::words(noted)) {
    const auto nanoseconds = text::parse<std::int64_t>(word);
    if (!nanoseconds) throw Refusal("the engine noted {}", noted);
    total += static_cast<double>(*nanoseconds);
  }
  return total / 1e6;
}

Json new_lesson(Desk& desk) {
  const Json the_class{{"subjectId", measured_course}};
  try {
    return desk.call("start_classroom_session", the_class).at("lesson");
  } catch (const Refusal&) {
    return desk.call("start_classroom_session", {{"subjectId", measured_course}, {"revisit", true}})
        .at("lesson");
  }
}

TEST(Listening, BackEnd) {
  install(Profile::New);
  test::allow_program("date");
  install_timed_piper();
  for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
    test::place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
  }
  Desk desk;
  const Json listening{
      {"enabled", false}, {"engine", "piper"}, {"teacher_voice", ""}, {"student_voice", ""}};
  desk.call("set_class_audio", {{"courseId", measured_course}, {"preference", listening}});

  const auto notes = test::home() / "engine-ns";
  Samples shares;
  for (int lesson = 0; lesson < lessons; ++lesson) {
    const Json opened = new_lesson(desk);
    const Json session{{"sessionId", opened.at("session_id")}};
    files::remove(notes);
    const double whole = milliseconds([&] {
      desk.call("write_lesson_audio", session);
      while (desk.next_event("audio:state")["status"] != "ready") continue;
    });
    const double engine = engine_milliseconds(notes);
    shares.add(100 * (whole - engine) / engine);
    test::finish_lesson(desk, opened);
  }
  const double share = shares.median();
  report({"the desk's own share of writing a lesson's audio, beside the engine's time",
          fmt::format("{:.1f}%", share), "", "under 5%", share < 5});
}

}  // namespace
}  // namespace reva::bench

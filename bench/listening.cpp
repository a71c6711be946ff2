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
#include "system/process.hpp"

namespace reva::bench {
namespace {

using test::Desk;

constexpr int lessons = 8;

/// The stand-in Piper, which notes how long each of its runs takes, in nanoseconds, from the moment
/// its shell has started. What comes before that is measured apart (`startup_milliseconds`).
void install_timed_piper() {
  test::install_script("piper", R"(
    start=$(date +%s%N)
    [ "$1" = --help ] && { echo "usage: piper -m MODEL --model MODEL -f FILE"; exit 0; }
    while [ $# -gt 0 ]; do case "$1" in -f) out=$2; shift ;; esac; shift; done
    /usr/bin/espeak-ng -w "$out" --stdin
    echo $(($(date +%s%N) - start)) >>"$HOME/engine-ns")");
}

/// The runs that the engine noted, and their time in all.
std::pair<int, double> engine_milliseconds(const fs::path& notes) {
  const auto noted = files::read(notes);
  files::remove(notes);
  std::pair<int, double> runs{0, 0};
  for (const auto word : text::words(noted)) {
    const auto nanoseconds = text::parse<std::int64_t>(word);
    if (!nanoseconds) throw Refusal("the engine noted {}", noted);
    ++runs.first;
    runs.second += static_cast<double>(*nanoseconds) / 1e6;
  }
  return runs;
}

/// What a run of the stand-in takes before and after the part that it notes: its shell starting,
/// and the clock being read. It belongs to the engine's time, not to the desk's.
double startup_milliseconds(const fs::path& notes) {
  constexpr int runs = 20;
  const process::Command engine{(test::sandbox() / "bin/piper").string(),
                                {"-m", "model", "-f", (test::sandbox() / "tmp/line.wav").string()}};
  const double whole = milliseconds([&] {
    for (int run = 0; run < runs; ++run) process::run(engine, {.input = "A line."});
  });
  return (whole - engine_milliseconds(notes).second) / runs;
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
  const double startup = startup_milliseconds(notes);
  Samples shares;
  for (int lesson = 0; lesson < lessons; ++lesson) {
    const Json opened = new_lesson(desk);
    const Json session{{"sessionId", opened.at("session_id")}};
    files::remove(notes);
    const double whole = milliseconds([&] {
      desk.call("write_lesson_audio", session);
      while (desk.next_event("audio:state")["status"] != "ready") continue;
    });
    const auto [runs, noted] = engine_milliseconds(notes);
    const double engine = noted + runs * startup;
    shares.add(100 * (whole - engine) / engine);
    test::finish_lesson(desk, opened);
  }
  const double share = shares.median();
  report({"the desk's own share of writing a lesson's audio, beside the engine's time",
          fmt::format("{:.1f}%", share), "", "under 5%", share < 5});
}

}  // namespace
}  // namespace reva::bench

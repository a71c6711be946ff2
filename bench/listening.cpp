// How much of writing a lesson's audio is the desk's own work, beside the speech engine's.

#include <gtest/gtest.h>

#include "audio/discovery.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"
#include "system/process.hpp"

namespace reva::bench {
namespace {

using test::Desk;

constexpr int lessons = 8;

/// A stand-in that notes how long each of its runs takes, in nanoseconds, from the moment its
/// shell has started. What comes before that is measured apart (`measure_startup`).
class Timed {
 public:
  Timed(std::string_view name, std::string_view body)
      : notes_(notes()),
        program_(test::install_script(name, fmt::format(R"(
    start=$(date +%s%N)
    {}
    status=$?
    echo $(($(date +%s%N) - start)) >>"{}"
    exit $status)",
                                                        body, notes_.string()))) {}

  /// The runs that were noted since the last call, and the time they took, with what each run
  /// took before and after the part that it notes.
  std::pair<int, double> taken() const {
    const auto [runs, noted] = noted_milliseconds();
    return {runs, noted + runs * startup_};
  }

  /// Measures what a run with these arguments takes before and after the part that it notes: its
  /// shell starting, and the clock being read. That belongs to the stand-in's time, not to the
  /// desk's. It varies with what else the machine does, so it is measured again before each use.
  void measure_startup(const std::vector<std::string>& arguments) {
    startup_arguments_ = arguments;
    measure_startup();
  }

  void measure_startup() {
    constexpr int runs = 20;
    const process::Command run{program_.string(), startup_arguments_};
    noted_milliseconds();
    const double whole = milliseconds([&] {
      for (int turn = 0; turn < runs; ++turn) {
        try {
          process::run(run, {.input = "A line."});
        } catch (const std::exception&) {
          // Only its time matters here.
        }
      }
    });
    startup_ = (whole - noted_milliseconds().second) / runs;
  }

  const fs::path& program() const { return program_; }

 private:
  static fs::path notes() {
    static int made = 0;
    return test::home() / fmt::format("stand-in-{}-ns", ++made);
  }

  std::pair<int, double> noted_milliseconds() const {
    const auto noted = files::try_read(notes_).value_or("");
    files::remove(notes_);
    std::pair<int, double> runs{0, 0};
    for (const auto word : text::words(noted)) {
      const auto nanoseconds = text::parse<std::int64_t>(word);
      if (!nanoseconds) throw Refusal("the stand-in noted {}", noted);
      ++runs.first;
      runs.second += static_cast<double>(*nanoseconds) / 1e6;
    }
    return runs;
  }

  fs::path notes_;
  fs::path program_;
  std::vector<std::string> startup_arguments_;
  double startup_ = 0;
};

/// The stand-in Piper, speaking through espeak-ng.
Timed timed_piper() {
  Timed piper{
      "piper",
      R"([ "$1" = --help ] && { echo "usage: piper -m MODEL --model MODEL -f FILE"; exit 0; }
    while [ $# -gt 0 ]; do case "$1" in -f) out=$2; shift ;; esac; shift; done
    /usr/bin/espeak-ng -w "$out" --stdin)"};
  piper.measure_startup({"-m", "model", "-f", (test::sandbox() / "tmp/line.wav").string()});
  return piper;
}

/// The scripted tutor, which writes the dialogue. A real tutor takes seconds to minutes; either
/// way its time is its own, as the engine's is. Its dialogue is as short as the desk may be given
/// for its shortest lessons, for which it asks 20 to 38 turns and about 1,120 words: 23 turns of
/// some 800 words (this class's lessons ask for 42 to 62). The tests' usual six lines are no
/// lesson's audio: beside them, each lesson's own steps, such as asking the tutor, weigh as much
/// as the voicing of several lines.
Timed timed_tutor(test::Tutor& scripted) {
  scripted.answer("narration", files::read(test::source_folder() / "bench/dialogue.md"));
  Timed tutor{"timed-tutor", fmt::format(R"('{}' "$@")", test::Tutor::program().string())};
  tutor.measure_startup({"-p", "--output-format", "text", "a request of no known kind"});
  test::set_env("VELLACORD_CLAUDE_BIN", tutor.program());
  return tutor;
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
  auto piper = timed_piper();
  test::Tutor scripted;
  auto tutor = timed_tutor(scripted);
  for (const auto* voice : {"en_US-amy-medium", "en_US-joe-medium"}) {
    test::place_piper_voice(audio::voices_dir(Desk::data_folder()), voice);
  }
  Desk desk;
  const Json listening{
      {"enabled", false}, {"engine", "piper"}, {"teacher_voice", ""}, {"student_voice", ""}};
  desk.call("set_class_audio", {{"courseId", measured_course}, {"preference", listening}});

  Samples shares;
  for (int lesson = 0; lesson < lessons; ++lesson) {
    const Json opened = new_lesson(desk);
    const Json session{{"sessionId", opened.at("session_id")}};
    piper.measure_startup();
    tutor.measure_startup();
    const double whole = milliseconds([&] {
      desk.call("write_lesson_audio", session);
      while (desk.next_event("audio:state")["status"] != "ready") continue;
    });
    const auto engine = piper.taken().second;
    const auto [dialogues, writing] = tutor.taken();
    if (dialogues != 1) throw Refusal("the tutor was asked {} times for one dialogue", dialogues);
    shares.add(100 * (whole - engine - writing) / engine);
    test::finish_lesson(desk, opened);
  }
  const double share = shares.median();
  report({"the desk's own share of writing a lesson's audio, beside the engine's time",
          fmt::format("{:.1f}%", share), "", "under 5%", share < 5});
}

}  // namespace
}  // namespace reva::bench

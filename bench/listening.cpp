// How much of writing a lesson's audio is the desk's own work, beside the speech engine's.

#include <cstdint>

#include <gtest/gtest.h>
#include <unistd.h>

#include "audio/discovery.hpp"
#include "base/error.hpp"
#include "base/text.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/tutor.hpp"
#include "support/voices.hpp"

namespace reva::bench {
namespace {

using test::Desk;

const int lessons = sized(8, 2);

/// The processor time that the desk's own threads have taken so far, in milliseconds: its user
/// and system time, which leave out every program it runs.
double desk_cpu_ms(pid_t desk) {
  const auto stat = files::read(fmt::format("/proc/{}/stat", desk));
  // The fields after the program's name, which may hold spaces, start past its ')'.
  const auto fields = text::words(std::string_view{stat}.substr(stat.rfind(')') + 2));
  const auto user = text::parse<std::int64_t>(fields.at(11));
  const auto system = text::parse<std::int64_t>(fields.at(12));
  if (!user || !system) throw Refusal("/proc/{}/stat reads {}", desk, stat);
  return static_cast<double>(*user + *system) * 1000 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

/// A stand-in that notes, as each of its runs ends, the processor time that the run took: its
/// shell from its start and the programs it ran. The engine's time and the desk's are both taken
/// from the job they share, whatever else the machine does meanwhile.
class Timed {
 public:
  Timed(std::string_view name, std::string_view body)
      : notes_(notes()), program_(test::sandbox() / "bin" / name) {
    files::write_whole(program_,
                       fmt::format("#!/bin/bash\n{}\nstatus=$?\ntimes >>\"{}\"\nexit $status\n",
                                   body, notes_.string()),
                       files::executable);
  }

  /// The runs that were noted since the last call, and the milliseconds of processor time that
  /// they took.
  std::pair<int, double> taken() const {
    const auto noted = files::try_read(notes_).value_or("");
    files::remove(notes_);
    std::pair<int, double> runs{0, 0};
    const auto lines = text::lines(noted);
    for (const auto line : lines) {
      for (const auto word : text::words(line)) runs.second += cpu_ms(word, noted);
    }
    runs.first = static_cast<int>(lines.size() / 2);
    return runs;
  }

  const fs::path& program() const { return program_; }

 private:
  static fs::path notes() {
    static int made = 0;
    return test::home() / fmt::format("stand-in-{}-cpu", ++made);
  }

  /// A time as the shell's `times` writes it: "0m0.012s".
  static double cpu_ms(std::string_view word, std::string_view noted) {
    const auto minutes_end = word.find('m');
    if (minutes_end == std::string_view::npos || !word.ends_with('s')) {
      throw Refusal("the stand-in noted {}", noted);
    }
    const auto minutes = text::parse<std::int64_t>(word.substr(0, minutes_end));
    const auto seconds =
        text::parse<double>(word.substr(minutes_end + 1, word.size() - minutes_end - 2));
    if (!minutes || !seconds) throw Refusal("the stand-in noted {}", noted);
    return (static_cast<double>(*minutes) * 60 + *seconds) * 1000;
  }

  fs::path notes_;
  fs::path program_;
};

/// The stand-in Piper, speaking through espeak-ng.
Timed timed_piper() {
  Timed piper{
      "piper",
      R"([ "$1" = --help ] && { echo "usage: piper -m MODEL --model MODEL -f FILE"; exit 0; }
    while [ $# -gt 0 ]; do case "$1" in -f) out=$2; shift ;; esac; shift; done
    /usr/bin/espeak-ng -w "$out" --stdin)"};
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

  double desk_own = 0;
  double engine = 0;
  for (int lesson = 0; lesson < lessons; ++lesson) {
    const Json opened = new_lesson(desk);
    const Json session{{"sessionId", opened.at("session_id")}};
    piper.taken();
    tutor.taken();
    const double before = desk_cpu_ms(desk.pid());
    desk.call("write_lesson_audio", session);
    while (desk.next_event("audio:state")["status"] != "ready") continue;
    desk_own += desk_cpu_ms(desk.pid()) - before;
    engine += piper.taken().second;
    if (const auto dialogues = tutor.taken().first; dialogues != 1) {
      throw Refusal("the tutor was asked {} times for one dialogue", dialogues);
    }
    test::finish_lesson(desk, opened);
  }
  // The desk's counters go by clock ticks, so the share is taken over every lesson at once.
  const double share = 100 * desk_own / engine;
  report({"the desk's own share of writing a lesson's audio, by processor time beside the engine's",
          fmt::format("{:.1f}%", share), "", "under 5%", share < 5});
}

}  // namespace
}  // namespace reva::bench

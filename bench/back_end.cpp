// The rows of the back end alone. A command is timed from outside the headless desk, from writing
// the call to having parsed its answer.

#include <thread>

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "bench/processes.hpp"
#include "bench/profiles.hpp"
#include "bench/report.hpp"
#include "support/study.hpp"

namespace reva::bench {
namespace {

using test::Desk;

// The first number is for the full run, the second for the short one.
const int starts = sized(11, 2);
const int lessons = sized(20, 2);
// A full run of 20 lessons with 10 rounds each gives 200 samples of opening, saving and the app
// state, but 20 of preparing and of each progress view.
const int calls_per_lesson = sized(10, 2);
/// Both end well before the desk's first tick.
const std::chrono::seconds settling_time{sized(2, 1)};
const std::chrono::seconds idle_time{sized(10, 1)};

const Json the_class{{"subjectId", measured_course}};

// One profile's results. The starts and the wake-ups come from desks of their own, the rest from
// the single desk that measure() keeps through all the lessons.
struct Figures {
  Samples start;
  Samples app_state, saving, opening;
  Samples dashboard, pulse, curriculum_map, log_list;
  Samples preparing;
  double megabytes = 0;
  std::int64_t idle_wakeups = 0;
};

// The optional outlives the timed block, so the desk's shutdown, which happens on return, is not
// counted.
double time_start() {
  std::optional<Desk> desk;
  return milliseconds([&] { desk.emplace(); });
}

// If the call throws, the sample is never added. prepare_lesson() relies on this: a refused start
// leaves no time behind, and the revisit that follows is timed alone.
Json timed_call(Samples& samples, Desk& desk, std::string_view command,
                const Json& args = Json::object()) {
  Json reply;
  samples.add(milliseconds([&] { reply = desk.call(command, args); }));
  return reply;
}

/// The tutor answers at once and no source can be fetched, so all of this time is the desk's.
Json prepare_lesson(Desk& desk, Figures& figures) {
  try {
    return timed_call(figures.preparing, desk, "start_classroom_session", the_class).at("lesson");
  } catch (const Refusal&) {
    // The course has nothing new left.
    const Json revisit{{"subjectId", measured_course}, {"revisit", true}};
    return timed_call(figures.preparing, desk, "start_classroom_session", revisit).at("lesson");
  }
}

// Works through one lesson on a running desk. Pausing and finishing are left untimed; the pause is
// there so that each resume has a paused lesson to open.
void study(Desk& desk, Figures& figures) {
  const Json lesson = prepare_lesson(desk, figures);
  const Json session{{"sessionId", lesson.at("session_id")}};
  Json answer{{"sessionId", lesson.at("session_id")},
              {"roundId", json::at(lesson, "/check/round_id")},
              {"expectedRevision", json::at(lesson, "/check/revision")},
              {"questionId", 1}};
  for (int call = 0; call < calls_per_lesson; ++call) {
    desk.call("pause_class_lesson", session);
    timed_call(figures.opening, desk, "resume_classroom_session", the_class);
    // Alternates 0, 1, 0, 1, so that each save after the first brings a different answer from the
    // one before.
    answer["choice"] = call % 2;
    // The right side is evaluated first: the call sends the revision held so far, and the one it
    // returns is then kept for the next save.
    answer["expectedRevision"] =
        timed_call(figures.saving, desk, "save_class_check_answer", answer).at("revision");
    timed_call(figures.app_state, desk, "get_app_state");
  }
  test::finish_lesson(desk, lesson);
}

// Runs after each lesson, so the samples are spread over a history that grows as the lessons are
// finished.
void look_at_progress(Desk& desk, Figures& figures) {
  timed_call(figures.dashboard, desk, "get_dashboard");
  timed_call(figures.pulse, desk, "get_study_pulse");
  timed_call(figures.curriculum_map, desk, "get_curriculum_map", {{"focus", measured_course}});
  timed_call(figures.log_list, desk, "list_execution_runs");
}

// Uses a fresh desk that has answered one command. The count is the difference between two
// readings, and the pause before the first keeps the work of starting out of it.
std::int64_t idle_wakeups() {
  Desk desk;
  desk.call("get_app_state");
  std::this_thread::sleep_for(settling_time);
  const auto before = times_run(desk.pid());
  std::this_thread::sleep_for(idle_time);
  return times_run(desk.pid()) - before;
}

// The profile is installed before any desk starts. The desks of the first two steps have each
// ended by the time the next one begins.
Figures measure(Profile profile) {
  install(profile);
  Figures figures;
  for (int start = 0; start < starts; ++start) figures.start.add(time_start());
  figures.idle_wakeups = idle_wakeups();

  Desk desk;
  for (int lesson = 0; lesson < lessons; ++lesson) {
    study(desk, figures);
    look_at_progress(desk, figures);
  }
  // Read after the last lesson but while the desk still runs, since the figure is looked up by its
  // process.
  figures.megabytes = peak_megabytes(desk.pid());
  return figures;
}

/// With no data folder yet, so that the database is made and seeded.
Samples first_starts() {
  Samples samples;
  for (int start = 0; start < starts; ++start) {
    // Done before each start, because the desk of the previous round has left a data folder
    // behind.
    files::remove(Desk::data_folder());
    samples.add(time_start());
  }
  return samples;
}

// One decimal below 10 ms, none from there on: 4.26 becomes "4.3 ms" and 149.7 becomes "150 ms".
std::string as_time(double ms) { return fmt::format("{:.{}f} ms", ms, ms < 10 ? 1 : 0); }

// The worse of the two profiles decides. The unrounded value is compared, so 50.3 MB is written as
// "50 MB" and still misses a limit of 50.
void report_limit(std::string what, double fresh, double aged, int limit, std::string_view unit) {
  const auto written = [&](double value) {
    return unit == "ms" ? as_time(value) : fmt::format("{:.0f} {}", value, unit);
  };
  report({std::move(what), written(fresh), written(aged), fmt::format("{} {}", limit, unit),
          std::max(fresh, aged) <= limit});
}

/// Within the limit, and no slower with the years than twice the new profile's, or 5 ms.
void report_lasting(std::string_view what, const Samples& on_new, const Samples& on_five_years,
                    int limit_ms) {
  const double fresh = on_new.percentile(95);
  const double aged = on_five_years.percentile(95);
  // With a limit of 50, 2 ms growing to 4.8 passes, as the 5 ms floor applies; 10 growing to 21
  // fails, being over twice the new profile's time.
  report({fmt::format("{} (95th percentile)", what), as_time(fresh), as_time(aged),
          fmt::format("{} ms; after five years twice the new one's, or 5 ms", limit_ms),
          std::max<double>(fresh, aged) <= limit_ms && aged <= std::max(2 * fresh, 5.0)});
}

/// What happens all the time must fit in a frame.
void report_frequent(std::string_view what, const Samples& on_new, const Samples& on_five_years) {
  report_lasting(what, on_new, on_five_years, 16);
}

TEST(Speed, BackEnd) {
  // Comes before both measurements because it deletes the data folder; measure() then installs the
  // profile it needs.
  const double first_start = first_starts().median();
  const Figures fresh = measure(Profile::New);
  const Figures aged = measure(Profile::FiveYears);
  // The member pointer picks the same series from both profiles. Rows reported this way have a
  // limit but no check on growth between the profiles.
  const auto report_slowest = [&](std::string_view what, Samples Figures::*samples, int limit_ms) {
    report_limit(fmt::format("{} (95th percentile)", what), (fresh.*samples).percentile(95),
                 (aged.*samples).percentile(95), limit_ms, "ms");
  };

  report(
      {"back end alone: very first start", as_time(first_start), "", "150 ms", first_start <= 150});
  report_limit("back end alone: start", fresh.start.median(), aged.start.median(), 150, "ms");
  report_limit("back end alone: peak memory", fresh.megabytes, aged.megabytes, 50, "MB");
  report_frequent("`get_app_state`", fresh.app_state, aged.app_state);
  report_frequent("saving an answer", fresh.saving, aged.saving);
  report_frequent("opening a lesson", fresh.opening, aged.opening);
  // The views of the years read only what they show, so they keep to the new profile's pace.
  report_lasting("dashboard", fresh.dashboard, aged.dashboard, 50);
  report_lasting("pulse", fresh.pulse, aged.pulse, 50);
  report_slowest("curriculum map", &Figures::curriculum_map, 50);
  report_lasting("log list", fresh.log_list, aged.log_list, 50);
  report_slowest("the desk's own share of preparing a lesson", &Figures::preparing, 250);
  report({fmt::format("idle: wake-ups of the back end in {} s", idle_time.count()),
          std::to_string(fresh.idle_wakeups), std::to_string(aged.idle_wakeups),
          "none between ticks", fresh.idle_wakeups == 0 && aged.idle_wakeups == 0});
}

}  // namespace
}  // namespace reva::bench

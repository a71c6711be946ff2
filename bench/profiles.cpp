/*
 * Builds the study data that the benchmarks run on and puts it in the sandbox's data folder. The
 * small profile is a fresh set-up with one class. The large one comes from simulating years of
 * study day by day through the domain's own functions, after a running desk has had the scripted
 * tutor write one lesson whose text is then reused. It is built once per process and kept as a
 * file that each install copies, so a benchmark may change its data without affecting the next.
 */
#include "bench/profiles.hpp"

#include <random>

#include "bench/report.hpp"
#include "classroom/starting.hpp"
#include "domain/assessments/engine.hpp"
#include "domain/classes/accept.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "storage/execution_log.hpp"
#include "storage/open.hpp"
#include "subjects/any_subject.hpp"
#include "subjects/engineering/planning.hpp"
#include "subjects/engineering/preparation.hpp"
#include "subjects/language/check.hpp"
#include "subjects/work.hpp"
#include "support/enrolment.hpp"
#include "support/sandbox.hpp"
#include "support/study.hpp"
#include "support/timetable.hpp"

namespace reva::bench {
namespace {

using namespace std::chrono_literals;
namespace engineering = subjects::engineering;
using classroom::StoredEngineeringLesson;
using domain::schedule::Occurrence;
using subjects::Session;
using test::Desk;

// 261 weeks are 1,827 days, just over five years.
const std::chrono::weeks weeks_of_study{sized(261, 8)};
// Has to stay within the number of appointments, or fewer lessons come out: 2,000 of 9 × 261 =
// 2,349 in the whole run, 24 of 9 × 8 = 72 in the short one.
const std::size_t finished_lessons = sized(2000, 24);
constexpr double share_of_right_answers = 0.85;
constexpr int tutor_calls_per_lesson = 5;
constexpr std::string_view own_words =
    "I tried it on a small example first, and wrote down what I expected before each step. Two "
    "results surprised me, so I read that section again and changed the example until I could "
    "explain both. Next time I will start from the case that fails.";

/// Leaves a profile that has been through the first-run screen, and nothing else.
void set_up_anew() {
  files::remove(Desk::data_folder());
  // The temporary desk is destroyed at the end of this statement, before the callers open the
  // database themselves.
  Desk{}.call("complete_setup", {{"input", {{"escape_phrase", own_words.substr(0, 60)}}}});
}

/// Enrols in the course, to meet once a week. No two places in the week are at the same time.
void join(Connection& db, std::string_view course_id, int place_in_week, Date day) {
  const auto draft = test::save_draft(db, course_id);
  const auto plan = domain::placement::recommend(db, draft.id, draft.revision);
  domain::classes::accept(db, {draft.id, draft.revision, plan.id}, time::format_date(day), day);
  // Places 0 to 6 take weekdays 1 to 7 at 07:00, and places 7 to 13 the same days at 19:00: place
  // 8 meets on weekday 2 in the evening. Place 14 would fall together with place 7.
  test::add_study_time(db, course_id, place_in_week < 7 ? "07:00" : "19:00", 30,
                       {static_cast<classroom::Weekday>(place_in_week % 7 + 1)});
}

void make_new_profile() {
  set_up_anew();
  Connection db = db::open(Desk::database_file());
  join(db, measured_course, 0, time::local_today());
}

/// A whole lesson, as the desk stores one that the scripted tutor has written.
StoredEngineeringLesson written_lesson() {
  // The lesson needs a class in the measured course, which the new profile has.
  make_new_profile();
  Desk desk;
  const auto id = json::text_at(test::start_lesson(desk, measured_course), "/session_id");
  Connection db{Desk::database_file()};
  return engineering::stored_lesson(db, id.value()).value();
}

/// Lives through the years by the desk's own rules. Only the tutor is left out: engineering lessons
/// share one text, and language lessons are the curated ones.
class Learner {
 public:
  Learner(Connection& db, StoredEngineeringLesson text) : db_(db), text_(std::move(text)) {}

  void study_until(Date today) {
    const Date first_day = today - weeks_of_study;
    int classes = 0;
    for (const auto& course : catalog::built_in()) join(db_, course.id, classes++, first_day);
    // One appointment per class and week. The loop below covers whole weeks and stops before
    // today, so each weekday comes up equally often.
    appointments_left_ = classes * weeks_of_study.count();

    for (Date day = first_day; day < today; day += std::chrono::days{1}) {
      day_ = time::format_date(day);
      // Lessons are stamped from 20:00 on, and take_lesson() moves the clock on by 30 minutes: the
      // second of a day is at 20:30.
      now_ = day + 20h;
      for (const auto& appointment : domain::schedule::refresh_day(db_, day_, now_)) {
        // attends() is asked only about pending appointments, as each call uses up one of those
        // left.
        if (appointment.pending() && attends()) take_lesson(appointment);
      }
    }
  }

 private:
  /// Spreads the missed appointments at random, so that the lessons come out exactly.
  bool attends() {
    // The chance is the lessons still due over the appointments left, at first 2,000 in 2,349.
    // When the two are equal, each remainder is below the lessons due and the rest are all
    // attended; when none is due, the rest are all missed. The count drops on a miss too, and must
    // not be zero on entry, as it is the divisor.
    if (random_() % appointments_left_-- >= lessons_left_) return false;
    --lessons_left_;
    return true;
  }

  void take_lesson(const Occurrence& appointment) {
    const Session session = plan(appointment);
    const bool is_language =
        classroom::subject(appointment.course_id).kind == catalog::SubjectKind::Language;
    // The steps keep a lesson's own order: its content is published before the session is
    // activated, and the check is answered before it is submitted with the revision that the last
    // answer left.
    is_language ? publish_language(session) : publish_engineering(session);
    record_tutor(session);
    subjects::activate(db_, session.id, now_);
    subjects::patch_work(db_, session.id, {}, {.work = {{"exercise_draft", own_words}}}, now_);

    const auto check = answer(session);
    if (is_language) {
      subjects::language::submit(db_, check, {std::string{own_words}, true, true}, day_, now_);
    } else {
      engineering::submit(db_, check, own_words, day_, now_);
    }
    now_ += 30min;
  }

  Session plan(const Occurrence& appointment) {
    subjects::Occasion occasion{.slot_id = appointment.rule_id, .service_date = day_};
    try {
      return classroom::plan_start(db_, appointment.course_id, occasion, appointment, now_);
    } catch (const Refusal&) {
      // The course has nothing new left.
      occasion.revisit = true;
      // A refusal of this second attempt isn't caught, and ends the making of the profile.
      return classroom::plan_start(db_, appointment.course_id, occasion, appointment, now_);
    }
  }

  void publish_engineering(const Session& session) {
    const auto topic = engineering::selection(session);
    // text_ is overwritten for each lesson. Only the topic's fields and the class path are fitted
    // to the session; the rest stays as the scripted tutor wrote it.
    text_.concept_id = topic.concept_id;
    text_.title = text_.concept_title = topic.title;
    text_.category = topic.category;
    text_.path = subjects::class_path(session);
    engineering::publish(db_, subjects::claim(db_, session.id, now_).value(), text_,
                         {{"kind", "generated"}}, now_);
  }

  void publish_language(const Session& session) {
    const auto chosen = subjects::language::selection(session);
    domain::sessions::publish_preparation(
        db_, subjects::claim(db_, session.id, now_).value(),
        {chosen.title, json::to_value(chosen.seed), {{"source", "curated"}}}, now_);
    subjects::lesson_of(db_, session, now_);
  }

  subjects::DisplayedCheck answer(const Session& session) {
    using namespace domain::assessments;
    const Round round =
        latest(db_, {OwnerKind::StudySession, session.id}, Purpose::ExitCheck).value().rounds.at(0);
    subjects::DisplayedCheck check{session.id, round.id, round.revision};
    for (const auto& item : round.items) {
      const auto right = json::uint_at(item.body, "/correct_index").value();
      // The option before the right one, or option 1 when the right one is 0, so the two always
      // differ.
      const auto wrong = right == 0 ? 1 : right - 1;
      const bool knows = std::bernoulli_distribution{share_of_right_answers}(random_);
      // Each save gives a new revision, which the next save and the final submit have to present.
      check.expected_revision =
          subjects::save_answer(db_, check, json::uint_at(item.body, "/id").value(),
                                knows ? right : wrong, now_)
              .revision;
    }
    return check;
  }

  /// The rows that the tutor's work leaves in the ledger and, while they are kept, in the log.
  void record_tutor(const Session& session) {
    const auto stamp = time::rfc3339(now_);
    for (int call = 0; call < tutor_calls_per_lesson; ++call) {
      // The session's id with the call's number, 0 to 4, keeps the ids distinct across lessons.
      db_.run(R"sql(
          INSERT INTO agent_calls (id, started_at, finished_at, runner, model, purpose, owner_key,
                                   status, metered, input_tokens, output_tokens, duration_ms)
          VALUES (?1 || ':' || ?2, ?3, ?3, 'claude-cli', 'opus', 'lesson', ?1,
                  'succeeded', 0, 9000, 4000, 60000))sql",
              session.id, call, stamp);
    }
    // Measured against the real clock, not the simulated one: only lessons recent enough for the
    // log to still keep them get lines.
    if (now_ < time::now() - execution_log::retention) return;
    db_.run(R"sql(
        WITH RECURSIVE lines (n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM lines WHERE n < ?1)
        INSERT INTO execution_log_lines (at, run_id, course_id, line)
        SELECT ?2, ?3, ?4, substr(?5, n % 160) FROM lines)sql",
            execution_log::lines_kept_per_run, stamp, session.id, session.context.course.course_id,
            own_words);
  }

  Connection& db_;
  StoredEngineeringLesson text_;
  // Seeded by default, so the same appointments give the same misses and wrong answers in every
  // build.
  std::mt19937 random_;
  std::size_t appointments_left_ = 0;
  std::size_t lessons_left_ = finished_lessons;
  std::string day_;
  Instant now_;
};

fs::path make_five_years() {
  // Taken into memory first, since set_up_anew() removes the data folder that the lesson was
  // stored in.
  auto text = written_lesson();
  set_up_anew();
  {
    Connection db = db::open(Desk::database_file());
    // Spares the wait for the disk at each write. A power cut could spoil the file, but it can be
    // made again.
    db.run_script("PRAGMA synchronous = OFF");
    Learner{db, std::move(text)}.study_until(time::local_today());
    const auto rows = [&](std::string_view table) {
      return db.one<std::int64_t>(fmt::format("SELECT COUNT(*) FROM {}", table));
    };
    fmt::print(
        "Five years: {} classes, {} finished lessons, {} appointments, {} log lines, {} MB\n",
        rows("classes"), rows("study_results"), rows("schedule_occurrences"),
        rows("execution_log_lines"), fs::file_size(Desk::database_file()) >> 20);
  }
  // The block above has closed its connection, so that no change is left in a journal beside the
  // file when it is copied.
  const auto kept = test::build_folder() / "five-years.db";
  fs::copy_file(Desk::database_file(), kept, fs::copy_options::overwrite_existing);
  return kept;
}

}  // namespace

void install(Profile profile) {
  test::set_env("VELLACORD_CLAUDE_BIN", test::build_folder() / "scripted-tutor");
  if (profile == Profile::New) return make_new_profile();
  // Made at the first request for this profile; later calls reuse the path.
  static const fs::path five_years = make_five_years();
  // Removes the whole folder, so that nothing beside the old database outlives it.
  files::remove(Desk::data_folder());
  files::make_folders(Desk::data_folder());
  // Flushed here, or the desk's first write would wait for all of it.
  files::write_whole(Desk::database_file(), files::read(five_years));
}

}  // namespace reva::bench

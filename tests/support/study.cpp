/*
 * Books classes and takes lessons by the desk's own commands, and opens the database beside it for
 * what the helpers must look up: the programme's settings, the new study time's id and the right
 * answers. A check moves from revision to revision, so the arguments that `answer_check` returns
 * are what `finish_lesson` submits.
 */
#include "support/study.hpp"

#include "domain/assessments/engine.hpp"
#include "domain/programs/program_row.hpp"
#include "support/sandbox.hpp"

namespace reva::test {
namespace {

Connection study_database() {
  return Connection{Desk::database_file(), Connection::Mode::ReadOnly};
}

}  // namespace

std::int64_t book_daily(Desk& desk, std::string_view course_id, std::int64_t minutes,
                        std::uint32_t hour) {
  auto db = study_database();
  const auto program = classroom::program_row(db, course_id);
  // Agent, model and program are copied from the stored row, so that configuring the class alters
  // none of them. The class is first saved switched off, and switched on once it has a study time.
  Json settings{{"subject_id", course_id},
                {"enabled", false},
                {"agent", program.agent},
                {"model", program.model},
                {"custom_agent_bin", program.custom_agent_bin},
                {"session_minutes", minutes}};
  desk.call("configure_classroom_program", {{"input", settings}});
  const Json slot{{"subject_id", course_id},
                  {"hour", hour},
                  {"minute", 0},
                  {"weekdays", {1, 2, 3, 4, 5, 6, 7}},
                  {"enabled", true}};
  desk.call("upsert_classroom_slot", {{"input", slot}});
  settings["enabled"] = true;
  desk.call("configure_classroom_program", {{"input", settings}});
  // Takes the study time just added to be the one with the highest id, so nothing else may add one
  // in between.
  const auto slot_id = db.one<std::int64_t>("SELECT MAX(id) FROM classroom_schedule_slots");
  // As if the class had been set up the day before: midnight has passed, and a time that had
  // passed when its class was set up is let go rather than owed.
  Connection{Desk::database_file()}.run("DELETE FROM schedule_occurrences WHERE rule_id = ?1",
                                        slot_id);
  return slot_id;
}

// The course is set last, so it wins over a `subjectId` in `arguments`.
Json start_lesson(Desk& desk, std::string_view course_id, const Json& arguments) {
  Json all = arguments;
  all["subjectId"] = course_id;
  return desk.call("start_classroom_session", all).at("lesson");
}

Json answer_check(Desk& desk, const Json& lesson, std::size_t right) {
  auto db = study_database();
  const auto round =
      domain::assessments::round(db, json::text_at(lesson, "/check/round_id").value());
  Json check{{"sessionId", lesson.at("session_id")},
             {"roundId", round.id},
             {"expectedRevision", round.revision}};
  for (std::size_t answered = 0; const auto& item : round.items) {
    const auto correct = json::uint_at(item.body, "/correct_index").value();
    // Picks a neighbour of the right choice: 0 gives 1, and 3 gives 2. This stays in range as long
    // as a question has two choices.
    const auto wrong = correct == 0 ? 1 : correct - 1;
    Json answer = check;
    answer["questionId"] = item.body.at("id");
    // With `right` at 2, the questions at 0 and 1 are answered rightly and the rest wrongly. A
    // `right` beyond the number of questions answers all of them rightly.
    answer["choice"] = answered++ < right ? correct : wrong;
    // The next save, or the submission, has to name the revision that this save returned.
    check["expectedRevision"] = desk.call("save_class_check_answer", answer).at("revision");
  }
  return check;
}

Json finish_lesson(Desk& desk, const Json& lesson, std::size_t right) {
  Json submission = answer_check(desk, lesson, right);
  submission["reflection"] = "";
  return desk.call("submit_class_check", submission);
}

void pass_days(Desk& desk, int days) {
  const Date today = time::parse_date(time::study_day()).value();
  // Set before the restart, so that the desk finds the new date when it starts.
  set_env("VELLACORD_DATE", time::format_date(today + std::chrono::days{days}));
  desk.restart();
}

}  // namespace reva::test

#include "subjects/engineering_class.hpp"

#include "classroom/study_times.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "subjects/engineering/preparation.hpp"
#include "subjects/engineering/view.hpp"
#include "support/enrolment.hpp"

namespace reva::subjects::engineering {

std::vector<classroom::StoredQuestion> questions_asking(const std::vector<std::string>& prompts) {
  std::vector<classroom::StoredQuestion> questions;
  for (const auto& prompt : prompts) {
    questions.push_back({.id = questions.size() + 1,
                         .prompt = prompt,
                         .choices = {"north", "east", "south", "west"},
                         .correct_index = 1,
                         .explanation = "The sun rises there.",
                         .section = "Core mechanics",
                         .learning_objective = "Find the sunrise"});
  }
  return questions;
}

EngineeringClass::EngineeringClass() {
  test::add_programs(db);
  slot_id = classroom::upsert_slot(
      db, {.subject_id = course, .hour = 9, .weekdays = {1, 2, 3, 4, 5, 6, 7}, .enabled = true});
  test::enrol(db, course);
}

domain::schedule::Occurrence EngineeringClass::appointment(std::int64_t minutes) {
  const Json monday{{"1", minutes}};
  db.run("UPDATE classroom_schedule_slots SET durations_json = ?1", json::write(monday));
  return domain::schedule::refresh_day(db, today, now).back();
}

Session EngineeringClass::planned(Occasion occasion) {
  occasion.service_date = today;
  return plan(db, program(), occasion, now);
}

classroom::StoredEngineeringLesson EngineeringClass::lesson_on(std::int64_t concept_id) {
  return {.concept_id = concept_id,
          .title = "Finding your way",
          .markdown = "## Core mechanics",
          .questions = questions_asking({"a?", "b?", "c?", "d?", "e?"}),
          .exercise = generator::Exercise{.title = "Walk", .instructions = "Go east."},
          .source = "claude"};
}

Session EngineeringClass::ready(const Session& session,
                                const classroom::StoredEngineeringLesson& lesson) {
  publish(db, claim(db, session.id, now).value(), lesson, Json::object(), now);
  return reread(session);
}

Session EngineeringClass::started() {
  const Session session = planned();
  return activate(db, ready(session, lesson_on(selection(session).concept_id)).id, now);
}

DisplayedCheck EngineeringClass::answer(const Session& session,
                                        const std::vector<std::uint64_t>& choices) {
  const auto shown = view(db, session.id, now).value().check.value();
  DisplayedCheck check{session.id, shown.round_id, shown.revision};
  for (std::uint64_t question = 1; const auto choice : choices) {
    check.expected_revision = save_answer(db, check, question++, choice, now).revision;
  }
  return check;
}

}  // namespace reva::subjects::engineering

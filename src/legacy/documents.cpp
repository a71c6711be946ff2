/*
 * Translates one day of the earlier routine, given as a PrimaryRecord, into the documents a study
 * session is made of: plan, checkpoint, lesson and outcome. The four public functions read rows
 * already loaded and write nothing themselves. They share small helpers that settle what stands in
 * for a missing value, so that the same fact, such as the tutor or the course id, reads alike in
 * each document. record.day must be present, while record.course and record.concept_ may be null.
 */
#include "legacy/documents.hpp"

#include "base/lists.hpp"

namespace reva::storage::primary_import {
namespace {

namespace sessions = domain::sessions;
using sessions::Stage;

constexpr std::uint32_t session_minutes = 30;

/// The earlier routine kept neither the model nor, without a lesson, the tutor.
constexpr const char* unknown = "unknown";

// Keeps an absent value visible as JSON null, where value_or would replace it with a default that
// looks like data.
template <class T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

// A missing row and an empty column both come out as null, so the reader of the document cannot
// tell them apart.
Json text_or_null(const LegacyRow* row, std::string_view column) {
  return row ? or_null(row->text(column)) : Json();
}

// When parsed gives no value the result is an empty array, so hints, choices and resources can be
// read as lists without a null check.
Json list_at(const LegacyRow& row, std::string_view column) {
  return row.parsed(column).value_or(Json::array());
}

std::string title_of(const PrimaryRecord& record) {
  const auto title = record.concept_ ? record.concept_->text("title") : std::nullopt;
  return title.value_or("Saved study session");
}

// Falls back to unknown in two cases: the day has no course row, or the row has no source.
std::string tutor_of(const PrimaryRecord& record) {
  return (record.course ? record.course->text("source") : std::nullopt).value_or(unknown);
}

std::string session_type_of(const PrimaryRecord& record) {
  return record.day->text("session_type").value_or("lesson");
}

Json legacy_course_id(const PrimaryRecord& record) {
  return record.course ? or_null(record.course->integer("id")) : Json();
}

std::int64_t reading_seconds(const PrimaryRecord& record) {
  return record.day->integer("reading_seconds").value_or(0);
}

// Steps outside both lists, including an empty one, count as Feedback. So "quiz" gives Recall,
// "course" gives Learn and any other word ends at the last stage.
Stage stage_for_step(std::string_view step) {
  if (lists::one_of(step, {"review", "quiz"})) return Stage::Recall;
  return lists::one_of(step, {"course", "tambrel"}) ? Stage::Learn : Stage::Feedback;
}

// Keeps the old identifiers and the reason for the plan beside the new session, so it can be
// traced back to its day. A missing plan reason becomes empty text, whereas a missing category,
// slug or concept id stays null.
Json selection_of(const PrimaryRecord& record) {
  return {{"adapter", "legacy_primary"},
          {"assessment_attempt_ids", record.attempt_ids},
          {"category", text_or_null(record.concept_, "category")},
          {"concept_id", or_null(record.day->integer("concept_id"))},
          {"legacy_course_id", legacy_course_id(record)},
          {"legacy_step", record.legacy_step},
          {"plan_reason", record.day->text("plan_reason").value_or("")},
          {"service_date", record.service_date},
          {"session_type", session_type_of(record)},
          {"slug", text_or_null(record.concept_, "slug")},
          {"title", title_of(record)}};
}

// Each column name doubles as the JSON key, so renaming a key here would also change which column
// is read.
Json texts_of(const LegacyRow& row, std::initializer_list<const char*> columns) {
  Json texts = Json::object();
  for (const char* column : columns) texts[column] = or_null(row.text(column));
  return texts;
}

Json exercise_of(const LegacyTables& tables, const LegacyRow& course) {
  const auto* row = tables.exercises_by_course.only(course.cell("id"));
  // A course without an exercise row gives null, not an object with empty fields.
  if (!row) return nullptr;
  Json exercise = texts_of(*row, {"title", "instructions", "starter_code", "deliverable"});
  exercise["hints"] = list_at(*row, "hints_json");
  return exercise;
}

/// The first round only: later ones were written for what the learner got wrong.
Json exit_checks_of(const LegacyTables& tables, const LegacyRow& course) {
  Json checks = Json::array();
  for (const auto& row : tables.exit_questions_by_course.with(course.cell("id"))) {
    // integer() yields an optional, and an empty one differs from 1, so rows without a round are
    // skipped as well.
    if (row.integer("round") != 1) continue;
    Json check =
        texts_of(row, {"prompt", "correct_answer", "explanation", "section", "learning_objective"});
    check["id"] = or_null(row.integer("id"));
    check["choices"] = list_at(row, "choices_json");
    checks.push_back(std::move(check));
  }
  return checks;
}

}  // namespace

sessions::PlanSession plan_of(const PrimaryRecord& record,
                              const domain::enrollment::CourseReference& course,
                              domain::enrollment::FocusPolicy focus_policy) {
  // The session type alone decides kind and stages together, so a Retrieval session has no Learn
  // or Check stage. A day with no recorded type counts as a lesson.
  const bool quiz_day = session_type_of(record) == "pop_quiz";
  // The key is built from the service date, so a day has the same request key however often its
  // plan is made.
  return {.request_key = "legacy-primary:" + record.service_date,
          .owner =
              sessions::DailyRoutineOwner{.service_date = record.service_date,
                                          .course = course,
                                          .tutor = {.provider = tutor_of(record), .model = unknown},
                                          .focus_policy = focus_policy,
                                          .goal = domain::enrollment::CourseOutcome{},
                                          .pace = {.session_minutes = session_minutes}},
          .kind = quiz_day ? sessions::SessionKind::Retrieval : sessions::SessionKind::Lesson,
          .stages = quiz_day
                        ? std::vector{Stage::Recall, Stage::Feedback}
                        : std::vector{Stage::Recall, Stage::Learn, Stage::Check, Stage::Feedback},
          .selection = selection_of(record)};
}

sessions::CheckpointBody saved_work_of(const PrimaryRecord& record) {
  // Feedback closes both stage lists in plan_of, so a completed day rests at its end whatever step
  // was recorded. Other days get the stage of the step they stopped at.
  return {
      .stage = record.completed() ? Stage::Feedback : stage_for_step(record.legacy_step),
      .work = {{"legacy_step", record.legacy_step}, {"reading_seconds", reading_seconds(record)}}};
}

sessions::PreparedLesson lesson_of(const LegacyTables& tables, const PrimaryRecord& record,
                                   std::string_view imported_at) {
  // Built before the branch because both kinds of lesson carry it. For a day without a course,
  // generated_at and legacy_course_id are null and source is unknown.
  const Json provenance = {{"generated_at", text_or_null(record.course, "generated_at")},
                           {"imported_at", imported_at},
                           {"kind", "legacy_primary"},
                           {"legacy_course_id", legacy_course_id(record)},
                           {"model", unknown},
                           {"source", tutor_of(record)}};
  // Tests for the course row, not the session type, since the lesson's text lives in that row.
  // Past this point the pointer can be dereferenced. The kind in the body, legacy_retrieval or
  // legacy_lesson, tells a reader which fields to expect.
  if (!record.course) {
    return {.title = "Retrieval checkpoint · " + record.service_date,
            .body = {{"assessment_attempt_ids", record.attempt_ids},
                     {"kind", "legacy_retrieval"},
                     {"quiz_score", or_null(record.day->number("quiz_score"))}},
            .provenance = provenance};
  }
  const LegacyRow& course = *record.course;
  return {.title = title_of(record),
          .body = {{"concept_id", or_null(record.day->integer("concept_id"))},
                   {"exercise", exercise_of(tables, course)},
                   {"exit_checks", exit_checks_of(tables, course)},
                   {"kind", "legacy_lesson"},
                   {"markdown", course.text("markdown").value_or("")},
                   {"resources", list_at(course, "resources_json")}},
          .provenance = provenance};
}

// The status is copied as recorded into kind, and the old measurements are nested under legacy. A
// missing quiz score stays null and so differs from a score of 0, but missing reading time becomes
// 0 seconds.
Json outcome_of(const PrimaryRecord& record) {
  return {{"kind", record.status},
          {"legacy",
           {{"assessment_attempt_ids", record.attempt_ids},
            {"quiz_score", or_null(record.day->number("quiz_score"))},
            {"reading_seconds", reading_seconds(record)},
            {"session_type", session_type_of(record)},
            {"step", record.legacy_step}}}};
}

}  // namespace reva::storage::primary_import

/*
 * These queries read stored lessons, their exercises and questions, and the answers given, and
 * write nothing. A lookup of a single record returns nothing when no row matches, and a list comes
 * back empty. Lists are sorted by row id, so their order does not depend on how the database finds
 * the rows.
 */
#include "storage/legacy_lessons.hpp"

namespace reva::db {

// The targets follow the column order in `get_course_exercise`. The hints arrive as JSON text and
// are decoded apart, so a damaged list still leaves the exercise readable.
CourseExercise CourseExercise::from_row(const Row& row) {
  CourseExercise exercise;
  std::string hints_json;
  row.read(exercise.course_id, exercise.title, exercise.instructions, exercise.starter_code,
           exercise.deliverable, hints_json);
  if (auto hints = json::try_read<std::vector<std::string>>(hints_json)) {
    exercise.hints = std::move(*hints);
  }
  return exercise;
}

std::optional<Course> get_course(Connection& db, std::int64_t course_id) {
  return db.first<Course>(
      "SELECT id, session_date, concept_id, markdown, resources_json, source "
      "FROM courses WHERE id = ?1",
      course_id);
}

std::optional<CourseExercise> get_course_exercise(Connection& db, std::int64_t course_id) {
  return db.first<CourseExercise>(
      "SELECT course_id, title, instructions, starter_code, deliverable, hints_json "
      "FROM course_exercises WHERE course_id = ?1",
      course_id);
}

std::vector<Question> questions_for_course(Connection& db, std::int64_t course_id) {
  return db.all<Question>(
      "SELECT id, course_id, prompt, kind, choices_json, correct_answer, explanation, origin "
      "FROM questions WHERE course_id = ?1 ORDER BY id",
      course_id);
}

// The day alone selects the answers, whichever lesson their questions belong to.
std::vector<Attempt> attempts_for_session(Connection& db, std::string_view study_day) {
  return db.all<Attempt>(
      "SELECT question_id, session_date, user_answer, correct, grader_feedback "
      "FROM attempts WHERE session_date = ?1 ORDER BY id",
      study_day);
}

}  // namespace reva::db

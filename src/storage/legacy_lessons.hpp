#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// The lessons, questions and answers of the daily routine of earlier builds. They are only read.
namespace reva::db {

/// The lesson of one study day.
struct Course {
  std::int64_t id = 0;
  std::string session_date;
  std::int64_t concept_id = 0;
  std::string markdown;
  std::string resources_json;
  std::string source;
};
BOOST_DESCRIBE_STRUCT(Course, (), (id, session_date, concept_id, markdown, resources_json, source))

struct CourseExercise {
  std::int64_t course_id = 0;
  std::string title;
  std::string instructions;
  std::optional<std::string> starter_code;
  std::optional<std::string> deliverable;
  /// Empty when the stored list is damaged.
  std::vector<std::string> hints;

  static CourseExercise from_row(const Row& row);
};
BOOST_DESCRIBE_STRUCT(CourseExercise, (),
                      (course_id, title, instructions, starter_code, deliverable, hints))

struct Question {
  std::int64_t id = 0;
  std::int64_t course_id = 0;
  std::string prompt;
  /// "mcq" or "free".
  std::string kind;
  std::optional<std::string> choices_json;
  std::string correct_answer;
  std::string explanation;
  /// "fresh" or "carryover".
  std::string origin;
};
BOOST_DESCRIBE_STRUCT(Question, (),
                      (id, course_id, prompt, kind, choices_json, correct_answer, explanation,
                       origin))

/// One answer to a `Question`.
struct Attempt {
  std::int64_t question_id = 0;
  std::string session_date;
  std::string user_answer;
  bool correct = false;
  std::string grader_feedback;
};
BOOST_DESCRIBE_STRUCT(Attempt, (),
                      (question_id, session_date, user_answer, correct, grader_feedback))

std::optional<Course> get_course(Connection& db, std::int64_t course_id);
std::optional<CourseExercise> get_course_exercise(Connection& db, std::int64_t course_id);
std::vector<Question> questions_for_course(Connection& db, std::int64_t course_id);
std::vector<Attempt> attempts_for_session(Connection& db, std::string_view study_day);

}  // namespace reva::db

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// Exercise work on lessons of earlier builds. A study session keeps its own in its checkpoint.
namespace reva::db {

/// Exactly one of the two must be set; any other owner is refused.
struct ExerciseOwner {
  std::optional<std::int64_t> course_id;
  std::optional<std::int64_t> classroom_session_id;
};

struct ExerciseCompletion {
  bool completed = false;
  std::string reflection;

  bool operator==(const ExerciseCompletion&) const = default;
};
BOOST_DESCRIBE_STRUCT(ExerciseCompletion, (), (completed, reflection))

/// An exercise with its saved work, for the interface. One of the three owner ids is set.
struct ExerciseView {
  std::optional<std::int64_t> course_id;
  std::optional<std::int64_t> classroom_session_id;
  std::optional<std::string> study_session_id;
  std::string title;
  std::string instructions;
  std::optional<std::string> starter_code;
  std::optional<std::string> deliverable;
  std::vector<std::string> hints;
  std::optional<std::string> draft;
  bool completed = false;
  std::string reflection;
};
BOOST_DESCRIBE_STRUCT(ExerciseView, (),
                      (course_id, classroom_session_id, study_session_id, title, instructions,
                       starter_code, deliverable, hints, draft, completed, reflection))

/// An empty draft is no draft.
std::optional<std::string> get_exercise_draft(Connection& db, const ExerciseOwner& owner);
void save_exercise_draft(Connection& db, const ExerciseOwner& owner, std::string_view draft);

ExerciseCompletion get_exercise_completion(Connection& db, const ExerciseOwner& owner);
/// The reflection is stored trimmed.
void save_exercise_completion(Connection& db, const ExerciseOwner& owner, bool completed,
                              std::string_view reflection);

}  // namespace reva::db

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "storage/exercises.hpp"

namespace reva::subjects::engineering {

/// Nothing without the session, its lesson or an exercise in that.
std::optional<db::ExerciseView> exercise_view(Connection& db, std::string_view session_id);

/// What is absent is kept as it was saved.
struct ExerciseWork {
  std::optional<std::string> draft;
  std::optional<db::ExerciseCompletion> completion;
};

void save_exercise_work(Connection& db, std::string_view session_id, const ExerciseWork& work,
                        Instant now);

/// Shows an exercise of any kind of lesson with the learner's work. Its owner is left unset.
template <class Exercise>
db::ExerciseView view_of(const Exercise& exercise, std::optional<std::string> draft,
                         db::ExerciseCompletion completion) {
  return {.title = exercise.title,
          .instructions = exercise.instructions,
          .starter_code = exercise.starter_code,
          .deliverable = exercise.deliverable,
          .hints = exercise.hints,
          .draft = std::move(draft),
          .completed = completion.completed,
          .reflection = std::move(completion.reflection)};
}

}  // namespace reva::subjects::engineering

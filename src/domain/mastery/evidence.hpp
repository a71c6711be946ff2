#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite.hpp"

/// What a course's past lessons say of the learner, as lines of the dossier. Newest first.
namespace reva::mastery::evidence {

/// The wrong answers of the last exit checks, one for each topic and learning objective.
std::vector<std::string> misconceptions(Connection& db, std::string_view focus);
std::vector<std::string> recent_lessons(Connection& db, std::string_view focus);
/// What the learner wrote on completing an exercise.
std::vector<std::string> reflections(Connection& db, std::string_view focus);
std::int64_t completed_exercises(Connection& db, std::string_view focus);

}  // namespace reva::mastery::evidence

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generation/chat.hpp"
#include "storage/exercises.hpp"
#include "subjects/engineering/view.hpp"

/// Engineering lessons that earlier builds kept in `classroom_sessions`. The desk makes no new
/// ones, but shows and completes those it finds.
namespace reva::classroom {

std::optional<EngineeringLessonView> engineering_view(Connection& db, std::int64_t lesson_id);
/// The class's newest such lesson that is still in progress.
std::optional<EngineeringLessonView> active_engineering_for(Connection& db,
                                                            std::string_view course_id);

/// Nothing without the lesson, or without an exercise in it.
std::optional<db::ExerciseView> classroom_exercise(Connection& db, std::int64_t lesson_id);
/// The same for a lesson of the daily routine that came before the classroom.
std::optional<db::ExerciseView> course_exercise(Connection& db, std::int64_t course_id);

generator::CourseChatContext engineering_chat_context(Connection& db, std::int64_t lesson_id);
/// The same for a lesson of the daily routine.
generator::CourseChatContext course_chat_context(Connection& db, std::int64_t course_id);

struct SubmitEngineeringInput {
  std::int64_t session_id = 0;
  /// The chosen choice of each question, in their order.
  std::vector<std::uint64_t> answers;
  std::string reflection;

  static constexpr json::Rules json_rules{.defaulted = "reflection"};
};
BOOST_DESCRIBE_STRUCT(SubmitEngineeringInput, (), (session_id, answers, reflection))

/// Grades and completes the lesson, all or nothing.
EngineeringSessionResult submit_engineering_session(Connection& db,
                                                    const SubmitEngineeringInput& input,
                                                    std::string_view today);

}  // namespace reva::classroom

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generation/chat.hpp"
#include "generation/profile.hpp"
#include "storage/brief.hpp"
#include "subjects/engineering/lesson.hpp"

/// What the course tutor needs to answer questions on a lesson.
namespace reva::subjects::engineering {

/// Finished lessons have one too.
generator::CourseChatContext chat_context(Connection& db, std::string_view session_id);
generator::CourseChatContext chat_context(const classroom::StoredEngineeringLesson& lesson,
                                          std::string_view course_id,
                                          const db::CurriculumBrief& brief);

/// An exercise of any kind of lesson, as the tutor is shown it.
template <class Exercise>
std::string exercise_text(const std::optional<Exercise>& exercise) {
  return exercise ? json::pretty(*exercise) : "(this course has no separate exercise)";
}

/// The session's own tutor, with its calls recorded under the course.
generator::GenerationProfile generation_profile(Connection& db, std::string_view session_id);

}  // namespace reva::subjects::engineering

/*
 * Finds a course's reference lesson by its slug, parsing the stored documents in order until one
 * matches. An unknown course or slug gives nothing, and unreadable documents are passed over.
 */
#include "generation/fallback.hpp"

#include "base/json.hpp"
#include "catalog/catalog.hpp"

namespace reva::generator {

std::optional<FallbackCourse> fallback_for_slug(std::string_view course_id, std::string_view slug) {
  const auto* course = catalog::course(course_id);
  if (course == nullptr) return std::nullopt;
  for (const auto document : course->reference_lesson_documents) {
    auto lesson = json::try_read<FallbackCourse>(document);
    if (lesson && lesson->slug == slug) return lesson;
  }
  return std::nullopt;
}

}  // namespace reva::generator

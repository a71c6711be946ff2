/*
 * Loads the bundled course list and attaches to each course the prompt filed under its id and the
 * lesson documents filed under its slugs.
 */
#include <fmt/core.h>

#include "base/embedded.hpp"
#include "catalog/catalog.hpp"

namespace reva::catalog {
namespace {

std::vector<CourseDefinition> read_built_in() {
  auto courses = json::read<std::vector<CourseDefinition>>(embedded::file("seed/courses.json"));
  for (auto& course : courses) {
    course.prompt = embedded::file(fmt::format("prompts/courses/{}.txt", course.id));
    for (const auto& slug : course.reference_lessons) {
      course.reference_lesson_documents.push_back(
          embedded::file(fmt::format("seed/lessons/{}.json", slug)));
    }
  }
  return courses;
}

}  // namespace

std::span<const CourseDefinition> built_in() {
  // Initialised once, even when threads race to the first call. The vector is not changed
  // afterwards, so spans and pointers into it stay valid.
  static const auto courses = read_built_in();
  return courses;
}

Json document_entry(const CourseDefinition& course) {
  Json entry = json::to_value(course);
  entry.erase("prompt_profile");
  // Only a name: it is never opened, but stored fingerprints cover it.
  entry["prompt_path"] = fmt::format("prompts/classroom/{}.txt", course.id);
  return entry;
}

}  // namespace reva::catalog

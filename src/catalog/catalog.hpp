#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "catalog/course.hpp"

/// The built-in courses and the learner's published ones, for any thread. A definition never
/// changes and is never freed, so a pointer to it outlives its registration.
namespace reva::catalog {

std::span<const CourseDefinition> built_in();

/// Whether the id is of the kind that a learner's own courses have, registered or not.
constexpr bool is_custom(std::string_view id) { return id.starts_with("custom-"); }

/// Null when there is none. A built-in id always finds the built-in course.
const CourseDefinition* course(std::string_view id);
/// The built-in courses, then the registered ones in the order of their registration.
std::vector<const CourseDefinition*> all();

/// Refuses with the first inconsistency among these definitions.
void validate(std::span<const CourseDefinition> courses = built_in());

/// A built-in course's object in the catalogue document, which course snapshots carry.
Json document_entry(const CourseDefinition& course);

/// Replaces an earlier definition and curriculum of the same id; its bank stays.
const CourseDefinition& register_custom(OwnedCourse course, Json curriculum);
void unregister_custom(std::string_view id);
/// Replaces the course's bank; `std::nullopt` removes it.
void register_custom_bank(std::string_view id, std::optional<Json> bank);

std::optional<Json> custom_curriculum(std::string_view id);
std::optional<Json> custom_bank(std::string_view id);

}  // namespace reva::catalog

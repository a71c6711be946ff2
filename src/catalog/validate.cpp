/*
 * Checks course definitions one after another and throws a Refusal at the first problem, testing a
 * course's identity before its content and its prerequisites last. Prerequisites are looked up in
 * the same span, so the list must include every course that its members require.
 */
#include <set>

#include "base/error.hpp"
#include "base/lists.hpp"
#include "catalog/catalog.hpp"

namespace reva::catalog {
namespace {

using Ids = std::set<std::string_view>;

bool is_catalog_key(std::string_view id) {
  return !id.empty() && id.find_first_not_of("-0123456789abcdefghijklmnopqrstuvwxyz") == id.npos;
}

bool is_complete(const CourseDefinition& course) {
  return !course.version.empty() && !course.summary.empty() && !course.outcome.empty() &&
         !course.source_hosts.empty();
}

bool has_sound_entry_points(const CourseDefinition& course) {
  Ids seen;
  return !course.entry_points.empty() &&
         std::ranges::all_of(course.entry_points, [&](const EntryPoint& point) {
           // `insert` reports false for an id already seen, so a repeated entry point fails just
           // as an empty label does.
           return !point.label.empty() && seen.insert(point.id).second;
         });
}

bool prompt_names_its_version(const CourseDefinition& course) {
  // With profile "custom.x" and version "2", the prompt must contain "PROMPT PROFILE: custom.x.2",
  // so a new version needs its prompt changed too.
  return course.prompt.contains(
      fmt::format("PROMPT PROFILE: {}.{}", course.prompt_profile, course.version));
}

// `path` is taken by value so that each branch has its own. If A needs B and C and both need D, D
// is reached twice without a false cycle; if B needs A, the second insert of A fails and ends the
// recursion.
void check_prerequisites(std::span<const CourseDefinition> courses, std::string_view id, Ids path) {
  if (!path.insert(id).second) throw Refusal("course prerequisite cycle: {}", id);
  const auto* course = lists::find(courses, id, &CourseDefinition::id);
  if (!course) throw Refusal("unknown prerequisite course: {}", id);
  for (const auto& earlier : course->prerequisite_courses) {
    check_prerequisites(courses, earlier, path);
  }
}

}  // namespace

void validate(std::span<const CourseDefinition> courses) {
  Ids ids, course_ids;
  for (const auto& course : courses) {
    if (!is_catalog_key(course.id) || !ids.insert(course.id).second ||
        !course_ids.insert(course.course_id).second) {
      throw Refusal("invalid or duplicate catalog identity: {}", course.id);
    }
    if (!is_complete(course)) throw Refusal("incomplete catalog definition: {}", course.id);
    if (!has_sound_entry_points(course)) throw Refusal("invalid entry points: {}", course.id);
    if (!prompt_names_its_version(course)) throw Refusal("prompt version mismatch: {}", course.id);
    check_prerequisites(courses, course.id, {});
  }
}

}  // namespace reva::catalog

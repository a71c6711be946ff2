/*
 * Finds courses in two places: the fixed built-in list, read without the registry's lock, and a
 * registry of the learner's courses behind one process-wide lock. Registering adds a definition to
 * a store that only grows and lists a pointer to it; unregistering drops the pointer and leaves
 * the definition in place. Curricula and banks are kept by course id and handed out as copies.
 */
#include "catalog/catalog.hpp"

#include <deque>
#include <map>

#include "base/guarded.hpp"
#include "base/lists.hpp"

namespace reva::catalog {
namespace {

using JsonById = std::map<std::string, Json, std::less<>>;

struct Registry {
  /// Every definition ever registered. It only grows, so its addresses hold.
  std::deque<CourseDefinition> made;
  // Points into `made`, with at most one entry per id. A definition that was replaced or
  // unregistered is in `made` but no longer here.
  std::vector<const CourseDefinition*> listed;
  JsonById curricula;
  JsonById banks;

  void unlist(std::string_view id) {
    std::erase_if(listed, [&](const auto* course) { return course->id == id; });
  }
};

// The lock lasts as long as the caller keeps the result: a named one to the end of its scope, a
// temporary to the end of the full expression.
Guarded<Registry>::Lock registry() {
  static Guarded<Registry> shared;
  return shared.lock();
}

// Copies while the caller's lock is held, so the result can be used after the lock is gone.
std::optional<Json> copy_of(const JsonById& values, std::string_view id) {
  const auto found = values.find(id);
  if (found == values.end()) return std::nullopt;
  return std::optional<Json>{std::in_place, found->second};
}

CourseDefinition definition_of(OwnedCourse course) {
  if (course.capabilities.empty()) {
    course.capabilities = {"explanation", "knowledge_checks", "code", "diagrams", "tutor"};
  }
  // The id is copied, not moved, because three fields need it: "custom-7" also becomes the
  // course_id and, in the profile, "custom.custom-7".
  return {.id = course.id,
          .course_id = course.id,
          .kind = SubjectKind::Engineering,
          .label = std::move(course.label),
          .native_label = std::move(course.native_label),
          .short_code = std::move(course.short_code),
          .title = std::move(course.title),
          .summary = std::move(course.summary),
          .version = std::move(course.version),
          .context = std::move(course.context),
          .outcome = std::move(course.outcome),
          .environment = std::move(course.environment),
          .prompt_profile = "custom." + course.id,
          .source_hosts = std::move(course.source_hosts),
          .capabilities = std::move(course.capabilities),
          .entry_points = std::move(course.entry_points),
          .prompt = std::move(course.prompt)};
}

}  // namespace

const CourseDefinition* course(std::string_view id) {
  const auto shipped = built_in();
  if (const auto* found = lists::find(shipped, id, &CourseDefinition::id)) return found;

  const auto custom = registry();
  const auto* found = lists::find(custom->listed, id, &CourseDefinition::id);
  // `found` points at a slot of the list, which may move once the lock is released; the definition
  // pointer inside it stays good.
  return found ? *found : nullptr;
}

std::vector<const CourseDefinition*> all() {
  auto courses = lists::map(built_in(), [](const auto& course) { return &course; });
  lists::append(courses, registry()->listed);
  return courses;
}

const CourseDefinition& register_custom(OwnedCourse course, Json curriculum) {
  const auto custom = registry();
  // Appending to a deque leaves references to its elements valid, which the returned reference and
  // `listed` rely on.
  const auto& definition = custom->made.emplace_back(definition_of(std::move(course)));
  custom->curricula.insert_or_assign(definition.id, std::move(curriculum));
  // Dropping the old entry before adding the new one keeps ids unique in the list and moves a
  // course registered again to its end.
  custom->unlist(definition.id);
  custom->listed.push_back(&definition);
  return definition;
}

void unregister_custom(std::string_view id) {
  const auto custom = registry();
  custom->unlist(id);
  custom->curricula.erase(std::string{id});
  custom->banks.erase(std::string{id});
}

void register_custom_bank(std::string_view id, std::optional<Json> bank) {
  if (bank) {
    registry()->banks.insert_or_assign(std::string{id}, std::move(*bank));
  } else {
    registry()->banks.erase(std::string{id});
  }
}

std::optional<Json> custom_curriculum(std::string_view id) {
  return copy_of(registry()->curricula, id);
}

std::optional<Json> custom_bank(std::string_view id) { return copy_of(registry()->banks, id); }

}  // namespace reva::catalog

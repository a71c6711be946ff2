/*
 * Works out what a learner may choose for a course, and where a choice falls in its teaching
 * order. The options join the course's current snapshot with its catalogue definition, and saving
 * a draft calls for them again to judge the input. Stages are zero-based positions in the course's
 * entry points, so the order of that list carries meaning.
 */
#include "domain/enrollment/options.hpp"

#include "base/lists.hpp"
#include "base/text.hpp"
#include "catalog/languages/curriculum.hpp"
#include "domain/placement/bank.hpp"
#include "domain/programs/pace.hpp"

namespace reva::domain::enrollment {
namespace {

// The label is the id with spaces for underscores: "two_words" reads "two words". Skills have no
// group, while topics are grouped by phase.
FamiliarityOption skill_option(std::string_view skill) {
  return {std::string{skill}, text::replace_all(skill, "_", " ")};
}

FamiliarityOption topic_option(const SnapshotTopic& topic) {
  return {topic.slug, topic.title, topic.phase};
}

}  // namespace

EnrollmentOptions options(std::string_view course_id) {
  const auto snapshot = course_snapshot(course_id);
  const auto& course = known_course(course_id);
  const bool is_language = course.kind == catalog::SubjectKind::Language;
  return {
      .course = snapshot->reference,
      .entry_points = course.entry_points,
      .familiarity_options = is_language ? lists::map(language::strand::all, skill_option)
                                         : lists::map(snapshot->topics, topic_option),
      .default_configuration = {.goal = is_language ? LearningGoal{LanguageLevel{"A2"}}
                                                    : LearningGoal{CourseOutcome{}},
                                .entry = FoundationsEntry{},
                                .pace = {classroom::default_session_minutes},
                                .tutor = {"claude", "sonnet"}},
      .diagnostic_available = placement::has_bank(course_id),
  };
}

std::optional<std::size_t> stage_index(const catalog::CourseDefinition& course,
                                       std::string_view entry_point) {
  const auto* stage = lists::find(course.entry_points, entry_point, &catalog::EntryPoint::id);
  if (!stage) return std::nullopt;
  // The found element lies inside the vector, so pointer subtraction gives its index, 0 for the
  // first.
  return stage - course.entry_points.data();
}

std::size_t last_stage_index(const catalog::CourseDefinition& course, const LearningGoal& goal) {
  if (const auto* level = std::get_if<LanguageLevel>(&goal)) {
    const auto target = stage_index(course, level->target_level);
    if (!target) throw Refusal("unknown target level");
    return *target;
  }
  // Checked before the subtraction below, which would wrap around on an empty list. With four
  // entry points the last index is 3.
  if (course.entry_points.empty()) throw Refusal("this course has no starting point");
  return course.entry_points.size() - 1;
}

}  // namespace reva::domain::enrollment

/*
 * Answers four questions about the learner's progress by passing each to its reader, with the
 * database locked for that one call; nothing is announced and no alarm is evaluated.
 */
#include "classroom/progress/dashboard.hpp"
#include "classroom/progress/past_lesson.hpp"
#include "classroom/progress/pulse.hpp"
#include "classroom/views/curriculum_map.hpp"
#include "commands/areas.hpp"
#include "shell/state.hpp"

namespace reva::commands {
namespace {

progress::DashboardView get_dashboard(AppState& state,
                                      const std::optional<progress::ProgressQuery>& query) {
  // A missing query becomes a default-constructed one, so the dashboard can be asked for with no
  // filter at all.
  return progress::read(state.db.lock(), state.today(), query.value_or(progress::ProgressQuery{}));
}

progress::StudyPulse get_study_pulse(AppState& state) {
  return progress::pulse(state.db.lock(), state.today());
}

std::optional<progress::ProgressLesson> get_progress_lesson(AppState& state,
                                                            const std::string& source,
                                                            const std::string& owner_id) {
  return progress::lesson(state.db.lock(), source, owner_id);
}

classroom::CurriculumMapView get_curriculum_map(AppState& state, const std::string& course_id) {
  return classroom::curriculum_map(state.db.lock(), course_id);
}

}  // namespace

void add_progress(Table& table) {
  table.sync("get_dashboard", get_dashboard, {"query"});
  table.sync("get_study_pulse", get_study_pulse);
  table.sync("get_progress_lesson", get_progress_lesson, {"source", "ownerId"});
  // The course id arrives under the name "focus", so renaming the parameter in the handler does
  // not change what callers send.
  table.sync("get_curriculum_map", get_curriculum_map, {"focus"});
}

}  // namespace reva::commands

/*
 * Describes each class's programme and how far the learner has come. Both kinds of view start from
 * the stored programme row, because the later steps read its class id and kind; language classes
 * then get progress by level, the others by concept. program_view adds the accepted path, the
 * focus policy, the route and the due reviews, while program_progress_view stops at the progress.
 * The two share a signature, so that views_of_programs can run either one over all stored classes.
 */
#include "classroom/views/programs.hpp"

#include <ranges>

#include "base/lists.hpp"
#include "catalog/languages/curriculum.hpp"
#include "domain/classes/settings.hpp"
#include "domain/programs/slot_rows.hpp"
#include "subjects/engineering/review.hpp"

namespace reva::classroom {
namespace {

namespace classes = domain::classes;
using classes::AcceptedPath;
using domain::placement::CriterionResult;
using domain::placement::PathTopic;

// Relies on level_codes being in ascending order.
constexpr std::string_view highest_level = language::level_codes.back();

std::string reason_for(const classes::NextTopic& next, const AcceptedPath& path) {
  if (!next.is_bridge) return "Next required topic on your accepted route.";
  // The next topic may be a bridge that the recommendation does not list; it then gets the general
  // wording.
  const auto* bridge = lists::find(path.recommendation.bridges, next.topic.slug, &PathTopic::id);
  return bridge ? "Bridge lesson: " + bridge->reason : "Bridge lesson before dependent work.";
}

RouteSummary route_summary(Connection& db, const selection::CourseTopics& course,
                           const AcceptedPath& path) {
  const auto topics = curriculum_topics(db, course, path.recommendation);
  const PathCoverage coverage = path_coverage(path, topics);
  const std::size_t passed =
      std::ranges::count_if(path.recommendation.criteria, &CriterionResult::passed);
  const std::size_t shaky =
      std::ranges::count_if(topics, mastery::is_shaky, &CurriculumConceptView::mastery_state);

  RouteSummary route{coverage};
  // Adds entry criteria to topics: 3 criteria passed and 2 topics checked make 5 demonstrated.
  route.demonstrated = passed + coverage.checked;
  route.needs_review = coverage.bridges + coverage.refreshers + shaky;
  try {
    if (const auto next = classes::next_on(db, path, course)) {
      route.next = NextTopic{next->topic.slug, next->topic.title, reason_for(*next, path)};
    }
  } catch (const Refusal& refusal) {
    // The message text is all that tells this refusal from others, so its wording matters here. A
    // route that no longer fits the curriculum keeps its counts and is marked stale, without a
    // next topic; other refusals go on to the caller.
    if (!std::string_view{refusal.what()}.contains("curriculum changed")) throw;
    route.stale = true;
  }
  return route;
}

void add_language_progress(Connection& db, ClassroomProgramView& view, std::string_view today) {
  const auto& language =
      view.language_progress.emplace(language::program_view(db, view.subject_id, today));
  const std::string& level = language.current_level;
  view.progress = language.progress;
  view.progress_label = fmt::format("{} / {} evidence steps in {}", language.completed_steps,
                                    language.required_steps, level);
  // Takes both conditions. A learner below the target level is not finished even with every step
  // of the present level done, and one at the target still has to complete it.
  view.completed = (level == language.target_level || level == highest_level) &&
                   language::level_complete(db, view.subject_id, level);
}

void add_topic_progress(ClassroomProgramView& view, const selection::States& states) {
  const auto learned = states | std::views::values;
  const auto seen = std::ranges::count_if(
      learned, [](mastery::State state) { return state != mastery::State::Unseen; });
  const auto mastered = std::ranges::count_if(learned, mastery::is_completed);
  const auto total = std::ssize(states);
  // Progress counts concepts seen, completion those mastered. With 40 concepts, 10 seen and 4
  // mastered, progress is 0.25 and the class is not completed; it can reach 1 and still be open. A
  // course without concepts stays at 0 and is never completed.
  view.progress = total > 0 ? static_cast<double>(seen) / static_cast<double>(total) : 0;
  view.progress_label = fmt::format("{} / {} concepts practiced", seen, total);
  view.completed = total > 0 && mastered == total;
}

}  // namespace

ClassroomProgramView program_view(Connection& db, std::string_view subject_id,
                                  std::string_view today) {
  ClassroomProgramView view{program_row(db, subject_id)};
  // A class shows as enabled only if its own flag is set and it also has an enabled schedule.
  view.enabled = view.enabled && has_enabled_schedule(db, subject_id);

  const auto path = classes::current_path(db, subject_id);
  view.accepted_path = path.transform(&AcceptedPath::summary);
  if (const auto configuration = classes::current_configuration(db, subject_id)) {
    view.focus_policy = configuration->focus_policy;
  }

  if (view.kind == catalog::SubjectKind::Language) {
    add_language_progress(db, view, today);
  } else {
    // Read once and used for both the progress and the route.
    const auto course = selection::course_topics(db, subject_id);
    add_topic_progress(view, course.states);
    if (path) view.route = route_summary(db, course, *path);
    view.review_due = subjects::engineering::count_review_due(db, subject_id, today);
  }
  return view;
}

namespace {

// The lighter reading. Path, focus policy, route and review count keep their defaults, so an
// absent route here does not mean that the class has none.
ClassroomProgramView program_progress_view(Connection& db, std::string_view subject_id,
                                           std::string_view today) {
  ClassroomProgramView view{program_row(db, subject_id)};
  view.enabled = view.enabled && has_enabled_schedule(db, subject_id);
  if (view.kind == catalog::SubjectKind::Language) {
    add_language_progress(db, view, today);
  } else {
    add_topic_progress(view, selection::course_states(db, subject_id));
  }
  return view;
}

template <class Read>
std::vector<ClassroomProgramView> views_of_programs(Connection& db, std::string_view today,
                                                    Read read) {
  const auto stored = db.all<std::string>("SELECT subject_id FROM classroom_programs");
  std::vector<ClassroomProgramView> views;
  // The catalogue sets the order, and a stored programme whose course is not in it is left out.
  for (const auto* course : catalog::all()) {
    if (lists::contains(stored, course->id)) views.push_back(read(db, course->id, today));
  }
  return views;
}

}  // namespace

std::vector<ClassroomProgramView> program_views(Connection& db, std::string_view today) {
  return views_of_programs(db, today, program_view);
}

std::vector<ClassroomProgramView> program_progress_views(Connection& db, std::string_view today) {
  return views_of_programs(db, today, program_progress_view);
}

}  // namespace reva::classroom

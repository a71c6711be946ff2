/*
 * Builds the map of an engineering course by giving each topic one path status, drawn from its
 * mastery, the active session and the accepted recommendation. The per-topic views come first,
 * since the coverage counts and the current phase are computed from them. curriculum_topics and
 * path_coverage can also be used without the whole map, by callers that already hold the course's
 * topics.
 */
#include "classroom/views/curriculum_map.hpp"

#include "base/lists.hpp"
#include "catalog/catalog.hpp"
#include "catalog/phases.hpp"
#include "domain/mastery/selection.hpp"
#include "domain/placement/bank.hpp"
#include "domain/programs/lesson_history.hpp"

namespace reva::classroom {
namespace {

using domain::classes::is_set_aside;
using domain::placement::has_topic;
using domain::placement::PathTopic;
using domain::placement::Recommendation;

/// The topic of the desk's one active session, if that belongs to this course's class.
std::optional<std::string> topic_in_progress(Connection& db, std::string_view course_id) {
  // The type test leaves out sessions that have no topic in their selection, for which
  // json_extract would give NULL instead of a string.
  return db.first<std::string>(R"sql(
      SELECT json_extract(context_json, '$.selection.slug') FROM study_sessions
      WHERE status = 'active' AND json_type(context_json, '$.selection.slug') = 'text'
        AND (SELECT course_id FROM classes WHERE id = class_id) = ?1)sql",
                               course_id);
}

// The opening words of the reason are the only mark of a declared topic, so whatever writes these
// reasons has to keep them as they are.
bool declared_familiar(const Recommendation& plan, std::string_view slug) {
  return std::ranges::any_of(plan.earlier_topics, [&](const PathTopic& topic) {
    return topic.id == slug && topic.reason.starts_with("Declared familiar");
  });
}

// The first match wins, so the order carries the rules. A bypassed topic that is mastered later
// reads as completed, and a bridge stays a bridge even if it is also listed among the earlier
// topics. Declared topics have to be tested before the earlier topics in general, because they are
// part of that list and would otherwise all read as not assessed. With an empty recommendation
// only completed, in progress, upcoming and taught remain.
PathStatus path_status(std::string_view slug, mastery::State state, bool in_progress,
                       const Recommendation& plan) {
  using enum PathStatus;
  if (mastery::is_completed(state)) return CompletedHere;
  if (in_progress) return InProgress;
  if (has_topic(plan.bridges, slug)) return Bridge;
  if (has_topic(plan.checked, slug)) return PriorKnowledgeChecked;
  if (has_topic(plan.bypassed, slug)) return BypassedByChoice;
  if (has_topic(plan.refreshers, slug)) return NeedsRefresher;
  if (declared_familiar(plan, slug)) return BypassedByChoice;
  if (has_topic(plan.earlier_topics, slug)) return NotAssessed;
  return state == mastery::State::Unseen ? Upcoming : Taught;
}

// Completed topics and those that need a refresher are neither off the route nor ahead, so they
// fall outside both this group and lies_ahead.
bool is_off_route(PathStatus status) {
  using enum PathStatus;
  return status == NotAssessed || status == BypassedByChoice || status == PriorKnowledgeChecked;
}

bool lies_ahead(PathStatus status) {
  using enum PathStatus;
  return status == InProgress || status == Bridge || status == Upcoming || status == Taught;
}

// Goes by mastery alone and not by the path: a core topic that was set aside still holds its phase
// until it is mastered. The order of stage_phases decides which phase comes first.
std::string current_phase(const CurriculumTopics& topics) {
  for (const std::string_view phase : catalog::stage_phases) {
    const auto is_left = [&](const CurriculumConceptView& topic) {
      return topic.core && topic.phase == phase && !mastery::is_completed(topic.mastery_state);
    };
    if (std::ranges::any_of(topics, is_left)) return std::string{phase};
  }
  return std::string{catalog::elective_phase};
}

}  // namespace

CurriculumTopics curriculum_topics(Connection& db, const selection::CourseTopics& course,
                                   const Recommendation& plan) {
  const auto in_progress = topic_in_progress(db, course.course_id);
  return lists::map(course.topics, [&](const db::Concept& topic) {
    // The course has to bring a state and a prerequisite list for each of its topics, as at()
    // throws for a missing slug.
    const auto state = course.states.at(topic.slug);
    const auto status = path_status(topic.slug, state, in_progress == topic.slug, plan);
    return CurriculumConceptView{.id = topic.id,
                                 .slug = topic.slug,
                                 .title = topic.title,
                                 .category = topic.category,
                                 .tier = topic.tier,
                                 .phase = topic.brief->phase,
                                 .core = topic.brief->core,
                                 .prerequisites = course.prerequisites.at(topic.slug),
                                 .mastery_state = state,
                                 .times_picked = topic.times_picked,
                                 .last_picked_date = topic.last_picked_date,
                                 .learner_outcome = topic.brief->learner_outcome,
                                 .artifact = topic.brief->artifact,
                                 .related_concepts = topic.brief->related_concepts,
                                 .path_status = status,
                                 .required = topic.brief->core && lies_ahead(status)};
  });
}

PathCoverage path_coverage(const domain::classes::AcceptedPath& path,
                           const CurriculumTopics& topics) {
  PathCoverage coverage{
      {.revision = path.revision, .entry_label = path.recommendation.entry_label}};
  for (const auto& topic : topics) {
    // The comparisons add 0 or 1. A bypassed topic counts twice, under set_aside and under
    // bypassed: two topics not assessed, one bypassed and one checked give a set_aside of 4.
    coverage.set_aside += is_off_route(topic.path_status);
    coverage.bypassed += topic.path_status == PathStatus::BypassedByChoice;
    coverage.checked += topic.path_status == PathStatus::PriorKnowledgeChecked;
    coverage.refreshers += topic.path_status == PathStatus::NeedsRefresher;
    coverage.bridges += topic.path_status == PathStatus::Bridge;
    if (!topic.core) continue;

    const bool mastered = mastery::is_completed(topic.mastery_state);
    // Take four core topics: one mastered, one mastered although set aside, one set aside and not
    // mastered, and one still to do. The route then requires 3 with 2 done, while the coverage is
    // 2 of 4.
    coverage.required_total += mastered || !is_set_aside(path.recommendation, topic.slug);
    coverage.required_done += mastered;
    coverage.coverage_total += 1;
    coverage.coverage_done += mastered;
    coverage.taught += topic.mastery_state != mastery::State::Unseen;
  }
  return coverage;
}

CurriculumMapView curriculum_map(Connection& db, std::string_view course_id) {
  const auto* course = catalog::course(course_id);
  if (!course || course->kind != catalog::SubjectKind::Engineering) {
    throw db::DbError::invalid_focus(course_id);
  }
  const auto path = domain::classes::current_path(db, course_id);
  // Without an accepted path an empty recommendation stands in, so the topics are still listed,
  // and only the coverage is absent.
  const auto topics = curriculum_topics(db, selection::course_topics(db, course_id),
                                        path ? path->recommendation : Recommendation{});
  return {.focus = course->id,
          .label = course->label,
          .month_outcome = course->outcome,
          .completed_sessions = completed_lesson_count(db, course_id),
          .current_phase = current_phase(topics),
          .concepts = topics,
          .path = path.transform([&](const auto& one) { return path_coverage(one, topics); }),
          .bridge_proposals = domain::classes::bridge_proposals(db, course_id),
          .challenges_available = domain::placement::has_bank(course_id)};
}

}  // namespace reva::classroom

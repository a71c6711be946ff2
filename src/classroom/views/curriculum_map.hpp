#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/classes/next_topic.hpp"
#include "domain/classes/paths.hpp"
#include "domain/mastery/mastery.hpp"

/// Every topic of an engineering course, and where it stands on the learner's path.
namespace reva::classroom {

enum class PathStatus {
  CompletedHere,
  InProgress,
  Bridge,
  PriorKnowledgeChecked,
  BypassedByChoice,
  NeedsRefresher,
  NotAssessed,
  Upcoming,
  Taught,
};
BOOST_DESCRIBE_ENUM(PathStatus, CompletedHere, InProgress, Bridge, PriorKnowledgeChecked,
                    BypassedByChoice, NeedsRefresher, NotAssessed, Upcoming, Taught)

struct CurriculumConceptView {
  std::int64_t id = 0;
  std::string slug;
  std::string title;
  std::string category;
  std::int64_t tier = 0;
  std::string phase;
  bool core = false;
  std::vector<std::string> prerequisites;
  mastery::State mastery_state{};
  std::int64_t times_picked = 0;
  std::optional<std::string> last_picked_date;
  std::string learner_outcome;
  std::string artifact;
  std::vector<std::string> related_concepts;
  PathStatus path_status{};
  /// Whether it is a core topic that still lies on the learner's way.
  bool required = false;
};
BOOST_DESCRIBE_STRUCT(CurriculumConceptView, (),
                      (id, slug, title, category, tier, phase, core, prerequisites, mastery_state,
                       times_picked, last_picked_date, learner_outcome, artifact, related_concepts,
                       path_status, required))

/// How many core topics are mastered.
struct RouteProgress {
  std::uint32_t revision = 0;
  std::string entry_label;
  /// Of those on the route. One that was set aside counts again once it is mastered.
  std::size_t required_total = 0;
  std::size_t required_done = 0;
  /// Of all that the course has.
  std::size_t coverage_total = 0;
  std::size_t coverage_done = 0;
};
BOOST_DESCRIBE_STRUCT(RouteProgress, (),
                      (revision, entry_label, required_total, required_done, coverage_total,
                       coverage_done))

struct PathCoverage : RouteProgress {
  /// The core topics that the learner has met.
  std::size_t taught = 0;
  /// These count topics by their path status, core or not; `set_aside` the topics not assessed,
  /// bypassed or checked, so that no lesson is planned for them.
  std::size_t set_aside = 0;
  std::size_t bypassed = 0;
  std::size_t checked = 0;
  std::size_t refreshers = 0;
  std::size_t bridges = 0;
};
BOOST_DESCRIBE_STRUCT(PathCoverage, (RouteProgress),
                      (taught, set_aside, bypassed, checked, refreshers, bridges))

using CurriculumTopics = std::vector<CurriculumConceptView>;

struct CurriculumMapView {
  std::string focus;
  std::string label;
  std::string month_outcome;
  std::int64_t completed_sessions = 0;
  /// The first phase with a core topic left to master; after the last, "elective".
  std::string current_phase;
  CurriculumTopics concepts;
  std::optional<PathCoverage> path;
  std::vector<domain::classes::BridgeProposal> bridge_proposals;
  bool challenges_available = false;
};
BOOST_DESCRIBE_STRUCT(CurriculumMapView, (),
                      (focus, label, month_outcome, completed_sessions, current_phase, concepts,
                       path, bridge_proposals, challenges_available))

/// Refuses anything but an engineering course.
CurriculumMapView curriculum_map(Connection& db, std::string_view course_id);

/// The two parts of the map that read no finished lesson. Topics are in title order.
CurriculumTopics curriculum_topics(Connection& db, const selection::CourseTopics& course,
                                   const domain::placement::Recommendation& plan);
PathCoverage path_coverage(const domain::classes::AcceptedPath& path,
                           const CurriculumTopics& topics);

}  // namespace reva::classroom

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/snapshot.hpp"
#include "domain/placement/criteria.hpp"

namespace reva::domain::placement {

enum class Route { Foundations, Manual, Diagnostic };
BOOST_DESCRIBE_ENUM(Route, Foundations, Manual, Diagnostic)

struct PathTopic {
  /// A topic's slug, or a language's level.
  std::string id;
  std::string label;
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(PathTopic, (), (id, label, reason))

/// A bridge lesson on `topic`, ahead of the topic `before` that depends on it.
struct BridgeDecision {
  std::string topic;
  std::string before;

  bool operator==(const BridgeDecision&) const = default;
};
BOOST_DESCRIBE_STRUCT(BridgeDecision, (), (topic, before))

/// A proposed route through a course and, once accepted, the plan of a class.
struct Recommendation {
  /// A digest of the record as it was recommended, so that only what was reviewed is accepted.
  std::string id;
  std::string draft_id;
  std::uint32_t draft_revision = 0;
  enrollment::CourseReference course;
  Route route = Route::Foundations;
  std::string entry_point;
  std::string entry_label;
  std::string explanation;
  /// Everything off the route: what lies before the entry point, is bypassed or is checked.
  std::vector<PathTopic> earlier_topics;
  /// Earlier topics that something on the route depends on.
  std::vector<PathTopic> refreshers;
  std::vector<CriterionResult> criteria;
  std::string required_outcome;
  std::optional<std::string> assessment_attempt_id;

  /// These four are filled by later changes of the path.
  std::vector<PathTopic> bypassed;
  std::vector<PathTopic> checked;
  std::vector<PathTopic> bridges;
  std::vector<BridgeDecision> declined_bridges;

  static constexpr json::Rules json_rules{.defaulted = "bypassed checked bridges declined_bridges"};
};
BOOST_DESCRIBE_STRUCT(Recommendation, (),
                      (id, draft_id, draft_revision, course, route, entry_point, entry_label,
                       explanation, earlier_topics, refreshers, criteria, required_outcome,
                       assessment_attempt_id, bypassed, checked, bridges, declined_bridges))

/// Whether one of a plan's lists holds the topic.
bool has_topic(const std::vector<PathTopic>& topics, std::string_view id);

/// A refresher that is still to run: not checked, bypassed or brought back as a bridge since.
bool is_due_refresher(const Recommendation& plan, std::string_view id);
/// The refreshers still to run.
std::size_t due_refreshers(const Recommendation& plan);
/// The topics off the route that no lesson is planned for: earlier, bypassed or checked ones that
/// are neither a refresher still to run nor a bridge.
std::size_t set_aside(const Recommendation& plan);

/// The route for a pending draft at exactly this revision. Nothing is written.
Recommendation recommend(Connection& db, std::string_view draft_id,
                         std::uint32_t expected_revision);
/// The same, inside a transaction of the caller's.
Recommendation recommend_in_transaction(Connection& db, std::string_view draft_id,
                                        std::uint32_t expected_revision);

}  // namespace reva::domain::placement

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/classes/paths.hpp"
#include "domain/mastery/selection.hpp"

/// What an engineering class teaches next, and which set-aside topics it may want back.
namespace reva::domain::classes {

struct NextTopic {
  db::Concept topic;
  /// Whether it is an accepted bridge lesson that is still to be taught.
  bool is_bridge = false;
};

/// Nothing without a class, or when its route is done. Unless a bridge is pending, a path whose
/// course has changed is refused with a text that holds the words "curriculum changed".
std::optional<NextTopic> peek_next_concept(Connection& db, std::string_view course_id);
/// For a caller that has read the class's path and its course's topics already.
std::optional<NextTopic> next_on(Connection& db, const AcceptedPath& path,
                                 const selection::CourseTopics& course);

/// The same choice, marked as picked. A course without a class draws its topic instead.
std::optional<db::Concept> next_concept(Connection& db, std::string_view course_id,
                                        std::string_view today);

/// Whether the topic is off the route: before the entry point, bypassed or checked.
bool is_set_aside(const placement::Recommendation& plan, std::string_view slug);

/// A set-aside `topic` that the topic `before`, whose check failed, depends on.
struct BridgeProposal {
  placement::PathTopic topic;
  placement::PathTopic before;
  std::string session_id;
  double score = 0;
};
BOOST_DESCRIBE_STRUCT(BridgeProposal, (), (topic, before, session_id, score))

/// Newest failure first, and each topic once.
std::vector<BridgeProposal> bridge_proposals(Connection& db, std::string_view course_id);

}  // namespace reva::domain::classes

#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/mastery/mastery.hpp"
#include "storage/concepts.hpp"

/// Drawing a topic for a lesson that no accepted path names.
namespace reva::selection {

/// The state of every active topic of a course, by slug.
using States = std::map<std::string, mastery::State, std::less<>>;

/// The prerequisite slugs of every active topic of a course, by slug.
using Prerequisites = std::map<std::string, std::vector<std::string>, std::less<>>;

/// The active topics of a course in title order, and how far the learner is with each.
struct CourseTopics {
  std::string course_id;
  std::vector<db::Concept> topics;
  States states;
  /// A list that cannot be read counts as empty here, and its topic is named below.
  Prerequisites prerequisites;
  std::set<std::string, std::less<>> unreadable_prerequisites;
};
CourseTopics course_topics(Connection& db, std::string_view course_id);
/// The `states` of `course_topics` alone.
States course_states(Connection& db, std::string_view course_id);

/// A course's topics, by whether enough of their prerequisites are met. Both are in title order.
struct Pool {
  std::vector<db::Concept> ready;
  std::vector<db::Concept> blocked;
};
Pool pool_status(const CourseTopics& course);

/// Lower is earlier; an unknown phase comes last.
int phase_rank(std::string_view phase);

/// Draws among the ready topics, the completed ones if `revisit` and the others if not, and marks
/// the pick. The topic is returned as it was before the mark.
std::optional<db::Concept> draw_from(Connection& db, std::string_view today, std::string_view focus,
                                     bool revisit);

void mark_picked(Connection& db, std::int64_t concept_id, std::string_view today);

}  // namespace reva::selection

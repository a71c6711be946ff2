#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/classes/paths.hpp"

namespace reva::domain::classes {

/// Names the draft and the recommendation as the learner reviewed them.
struct AcceptPath {
  std::string draft_id;
  std::uint32_t expected_revision = 0;
  std::string recommendation_id;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(AcceptPath, (), (draft_id, expected_revision, recommendation_id))

/// Turns a draft into the course's class, or into the next path of the class it already has, and
/// sets up the course's programme. A repeated request gives the revision that the first one made.
AcceptedPath accept(Connection& db, const AcceptPath& input, std::string_view today, Instant now);

}  // namespace reva::domain::classes

#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "domain/classes/paths.hpp"

/// Changes to the route of an engineering class. Topics are named by slug.
namespace reva::domain::classes {

/// The learner sets topics aside by choice.
struct Bypass {
  std::vector<std::string> topics;

  static constexpr json::Rules json_rules{.closed = true, .tag_key = "kind", .tag = "bypass"};
};
BOOST_DESCRIBE_STRUCT(Bypass, (), (topics))

/// The learner puts topics back on the route.
struct Include {
  std::vector<std::string> topics;

  static constexpr json::Rules json_rules{.closed = true, .tag_key = "kind", .tag = "include"};
};
BOOST_DESCRIBE_STRUCT(Include, (), (topics))

/// A unit challenge showed that topics are already known.
struct CheckOut {
  std::vector<std::string> topics;
  std::string attempt_id;

  static constexpr json::Rules json_rules{.closed = true, .tag_key = "kind", .tag = "check_out"};
};
BOOST_DESCRIBE_STRUCT(CheckOut, (), (topics, attempt_id))

struct AcceptBridge {
  std::string topic;
  std::string before;

  static constexpr json::Rules json_rules{
      .closed = true, .tag_key = "kind", .tag = "accept_bridge"};
};
BOOST_DESCRIBE_STRUCT(AcceptBridge, (), (topic, before))

struct DeclineBridge {
  std::string topic;
  std::string before;

  static constexpr json::Rules json_rules{
      .closed = true, .tag_key = "kind", .tag = "decline_bridge"};
};
BOOST_DESCRIBE_STRUCT(DeclineBridge, (), (topic, before))

using PathChange = std::variant<Bypass, Include, CheckOut, AcceptBridge, DeclineBridge>;

struct RevisePath {
  std::string course_id;
  std::uint32_t expected_revision = 0;
  PathChange change;

  static constexpr json::Rules json_rules{.closed = true};
};
BOOST_DESCRIBE_STRUCT(RevisePath, (), (course_id, expected_revision, change))

/// Stores the changed plan as the class's next revision. A repeated request gives the revision
/// that the first one made.
AcceptedPath revise(Connection& db, const RevisePath& input, Instant now);

}  // namespace reva::domain::classes

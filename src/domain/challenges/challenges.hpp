#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/classes/paths.hpp"
#include "domain/placement/rounds.hpp"

/// A unit challenge lets the learner of an engineering class test out of one stage's topics.
/// Only the class's newest challenge can be worked on.
namespace reva::domain::challenges {

/// The context of a challenge's attempt.
struct Frozen {
  std::string class_id;
  std::string course_id;
  std::string unit;
  std::string unit_label;
  std::uint32_t path_revision = 0;
  std::string bank_version;
};
BOOST_DESCRIBE_STRUCT(Frozen, (),
                      (class_id, course_id, unit, unit_label, path_revision, bank_version))

struct UnitChallengeView {
  std::string attempt_id;
  std::string round_id;
  std::uint32_t revision = 0;
  std::string course_id;
  std::string unit;
  std::string unit_label;
  /// The class's path revision when the challenge began.
  std::uint32_t path_revision = 0;
  std::vector<placement::QuestionView> questions;
  assessments::Responses responses;
  std::vector<placement::CriterionResult> criteria;
  bool submitted = false;
  std::vector<placement::PathTopic> demonstrated;
  std::vector<placement::PathTopic> needs_practice;
  /// The path revision that checked the demonstrated topics out.
  std::optional<std::uint32_t> applied_revision;
  std::uint32_t estimated_minutes = 0;
};
BOOST_DESCRIBE_STRUCT(UnitChallengeView, (),
                      (attempt_id, round_id, revision, course_id, unit, unit_label, path_revision,
                       questions, responses, criteria, submitted, demonstrated, needs_practice,
                       applied_revision, estimated_minutes))

std::optional<UnitChallengeView> get(Connection& db, std::string_view course_id);

/// Shows the unit's challenge again while it is open or, unless `restart`, still to be applied.
UnitChallengeView start(Connection& db, std::string_view course_id, std::string_view unit,
                        bool restart, Instant now);

/// Returns the new revision of the round's answers.
std::uint32_t save_response(Connection& db, std::string_view course_id, std::string_view round_id,
                            std::uint32_t expected_revision, std::string_view question_id,
                            const assessments::Response& response, Instant now);

UnitChallengeView submit(Connection& db, std::string_view course_id, std::string_view round_id,
                         std::uint32_t expected_revision, Instant now);

/// Checks the demonstrated topics out of the class's path, once.
classes::AcceptedPath apply(Connection& db, std::string_view course_id, std::string_view attempt_id,
                            std::uint32_t expected_path_revision, Instant now);

}  // namespace reva::domain::challenges

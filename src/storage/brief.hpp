#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"

namespace reva::db {

/// What a lesson on a topic must achieve: the desk's guard against vague curricula.
struct CurriculumBrief {
  /// "foundations", "mechanisms", "production", "synthesis" or "elective".
  std::string phase;
  /// Whether the topic lies on the course's core path.
  bool core = false;
  std::string learner_outcome;
  std::vector<std::string> mechanisms;
  std::string production_scenario;
  std::vector<std::string> misconceptions;
  std::string evidence;
  std::string artifact;
  std::vector<std::string> primary_sources;
  /// Slugs of topics in other courses.
  std::vector<std::string> related_concepts;

  /// The first rule that the brief breaks, or nothing when it is sound.
  [[nodiscard]] std::optional<std::string_view> validate() const;

  bool operator==(const CurriculumBrief&) const = default;
  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(CurriculumBrief, (),
                      (phase, core, learner_outcome, mechanisms, production_scenario,
                       misconceptions, evidence, artifact, primary_sources, related_concepts))

}  // namespace reva::db

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/configuration.hpp"
#include "domain/enrollment/snapshot.hpp"

namespace reva::domain::enrollment {

using EntryPointOption = catalog::EntryPoint;

/// A topic, or a language's skill, that a learner may declare familiar.
struct FamiliarityOption {
  std::string id;
  std::string label;
  std::optional<std::string> group;
};
BOOST_DESCRIBE_STRUCT(FamiliarityOption, (), (id, label, group))

struct EnrollmentOptions {
  CourseReference course;
  /// In teaching order.
  std::vector<EntryPointOption> entry_points;
  std::vector<FamiliarityOption> familiarity_options;
  EnrollmentConfiguration default_configuration;
  bool diagnostic_available = false;
};
BOOST_DESCRIBE_STRUCT(EnrollmentOptions, (),
                      (course, entry_points, familiarity_options, default_configuration,
                       diagnostic_available))

/// What a learner may choose when enrolling in the course.
EnrollmentOptions options(std::string_view course_id);

/// The place of an entry point in the course's teaching order.
std::optional<std::size_t> stage_index(const catalog::CourseDefinition& course,
                                       std::string_view entry_point);
/// The place of the last stage that the goal takes in.
std::size_t last_stage_index(const catalog::CourseDefinition& course, const LearningGoal& goal);

}  // namespace reva::domain::enrollment

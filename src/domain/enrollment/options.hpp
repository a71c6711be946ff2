#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/enrollment/configuration.hpp"
#include "domain/enrollment/snapshot.hpp"

namespace reva::domain::enrollment {

struct EntryPointOption {
  std::string id;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(EntryPointOption, (), (id, label))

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

}  // namespace reva::domain::enrollment

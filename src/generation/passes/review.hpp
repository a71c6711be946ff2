#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

/// What the editor says of a lesson.
namespace reva::generator {

/// Each from 1 to 5, where 4 is ready to teach.
struct CourseQualityScores {
  /// Names the scores that are not 4 or 5.
  std::optional<std::string> validate() const;
  std::uint8_t lowest() const;

  std::uint8_t coverage_depth = 0;
  std::uint8_t mechanism_depth = 0;
  std::uint8_t specificity = 0;
  std::uint8_t production_transfer = 0;
  std::uint8_t dossier_adherence = 0;
  std::uint8_t exercise_alignment = 0;
  std::uint8_t source_discipline = 0;
};
BOOST_DESCRIBE_STRUCT(CourseQualityScores, (),
                      (coverage_depth, mechanism_depth, specificity, production_transfer,
                       dossier_adherence, exercise_alignment, source_discipline))

struct CourseEditorialIssue {
  /// A section's title, or "Assessment" for the questions and the exercise.
  std::string section;
  std::string reason;
};
BOOST_DESCRIBE_STRUCT(CourseEditorialIssue, (), (section, reason))

struct CourseEditorialReview {
  bool passes() const { return issues.empty() && !scores.validate(); }
  /// Whether it has issues, and each says where and what to correct.
  bool is_actionable() const;
  /// Everything it objects to, on one line.
  std::string summary() const;
  /// The same as a list, for the learner.
  std::vector<std::string> notes() const;

  CourseQualityScores scores;
  std::vector<CourseEditorialIssue> issues;
};
BOOST_DESCRIBE_STRUCT(CourseEditorialReview, (), (scores, issues))

/// What an issue's `section` may be.
std::vector<std::string> issue_sections();
Json course_audit_schema();

}  // namespace reva::generator

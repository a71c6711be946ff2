#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "subjects/check.hpp"
#include "subjects/engineering/lesson.hpp"

namespace reva::classroom {

struct EngineeringSessionResult {
  std::string session_id;
  std::string subject_id;
  bool passed = false;
  /// The share of right answers.
  double score = 0;
  std::vector<ClassroomCorrectionView> corrections;
  domain::sessions::SessionKind kind = domain::sessions::SessionKind::Lesson;
  /// False for a review that asked questions the learner had seen before.
  bool fresh_sample = true;

  static constexpr json::Rules json_rules{.defaulted = "kind fresh_sample"};
};
BOOST_DESCRIBE_STRUCT(EngineeringSessionResult, (),
                      (session_id, subject_id, passed, score, corrections, kind, fresh_sample))

}  // namespace reva::classroom

namespace reva::subjects::engineering {

/// A check's questions, each with the verdict on its answer.
struct GradedCheck {
  double score() const;
  /// The result of a lesson, as opposed to a review.
  classroom::EngineeringSessionResult result(std::string session_id, std::string subject_id) const;

  std::vector<classroom::StoredQuestion> questions;
  std::vector<classroom::ClassroomCorrectionView> corrections;
};

/// A study session's id, or the number of a classroom lesson of an earlier build.
using LessonId = std::variant<std::string, std::int64_t>;

/// Keeps what each answer revealed and moves the topic's mastery, in the caller's transaction.
/// A review does not count as reading the topic.
void record_evidence(Connection& db, const LessonId& lesson, domain::sessions::SessionKind kind,
                     std::int64_t concept_id, const GradedCheck& check, std::string_view today);

CheckDefinition check_definition(const classroom::StoredEngineeringLesson& lesson);

GradedCheck grade(const Round& round);

classroom::EngineeringSessionResult submit(Connection& db, const DisplayedCheck& check,
                                           std::string_view reflection, std::string_view today,
                                           Instant now);

}  // namespace reva::subjects::engineering

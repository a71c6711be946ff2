#pragma once

#include <span>
#include <string>
#include <vector>

#include "domain/assessments/records.hpp"

/// A check judges the learner criterion by criterion, with no score or threshold.
namespace reva::domain::placement {

/// A skipped question is `Unknown`, not a miss.
enum class Verdict { Passed, NeedsPractice, Unknown };
BOOST_DESCRIBE_ENUM(Verdict, Passed, NeedsPractice, Unknown)

/// One graded question. Only here does the learner see the right answer.
struct CriterionEvidence {
  std::string question_id;
  assessments::Response response;
  Verdict verdict = Verdict::Unknown;
  std::string explanation;
  std::string expected_answer;
};
BOOST_DESCRIBE_STRUCT(CriterionEvidence, (),
                      (question_id, response, verdict, explanation, expected_answer))

struct CriterionResult {
  std::string id;
  std::string competency;
  std::string entry_point;
  std::string label;
  Verdict verdict = Verdict::Unknown;
  /// Oldest first.
  std::vector<CriterionEvidence> evidence;

  bool passed() const { return verdict == Verdict::Passed; }
};
BOOST_DESCRIBE_STRUCT(CriterionResult, (), (id, competency, entry_point, label, verdict, evidence))

/// One result for each criterion of the submitted rounds. Its verdict is that of the latest
/// question on it that was not skipped.
std::vector<CriterionResult> criteria(std::span<const assessments::Round> rounds);

}  // namespace reva::domain::placement

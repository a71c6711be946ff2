#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/assessments/choices.hpp"
#include "domain/languages/view.hpp"
#include "language/questions.hpp"

namespace reva::language {

/// The top of the learner's own rating of how their speaking went.
inline constexpr std::int64_t max_confidence = 5;

/// What the learner produced beside the checks.
struct Production {
  std::string writing_response;
  bool speaking_completed = false;
  /// Whether the model exchange was played.
  bool listened = false;
  /// The learner's own rating, meant as 1 to `max_confidence`.
  std::int64_t confidence = 3;

  std::int64_t clamped_confidence() const;

  static constexpr json::Rules json_rules{.defaulted = "*"};
};
BOOST_DESCRIBE_STRUCT(Production, (), (writing_response, speaking_completed, listened, confidence))

struct CheckResult {
  std::string strand;
  bool correct = false;
};

struct SessionEvidence {
  std::string language;
  std::string level;
  std::string unit_slug;
  std::int64_t phase = 0;
  /// In question order.
  std::vector<CheckResult> results;
  Production production;
};

struct LanguageOutcome {
  /// From 0 to 1.
  double score = 0;
  bool passed = false;
  /// What the learner still has to do for the pass to count, if it is more than better answers.
  std::optional<std::string> requirement;
  std::optional<std::string> level_advanced_to;
  std::string current_level;
};

using CorrectionView = classroom::ClassroomCorrectionView;

/// A graded lesson as the learner sees it.
struct LanguageCheckResult {
  std::string session_id;
  bool passed = false;
  double score = 0;
  std::vector<CorrectionView> corrections;
  std::optional<std::string> level_advanced_to;
  std::string current_level;
  /// The programme after this lesson.
  LanguageProgramView progress;
};
BOOST_DESCRIBE_STRUCT(LanguageCheckResult, (),
                      (session_id, passed, score, corrections, level_advanced_to, current_level,
                       progress))

/// A lesson's answers, marked one by one.
struct MarkedAnswers {
  /// A refusal calls this answer `number`.
  void mark(const StoredQuestion& question, std::uint64_t choice, std::uint64_t number);

  std::vector<CheckResult> results;
  std::vector<CorrectionView> corrections;
};

/// Records a lesson in the skill scores and the unit's progress, and advances the level if that
/// has been earned. The caller's transaction covers the writes.
LanguageOutcome project_completion(Connection& db, const SessionEvidence& evidence,
                                   std::string_view today);

LanguageCheckResult check_result(std::string session_id, const LanguageOutcome& outcome,
                                 std::vector<CorrectionView> corrections,
                                 LanguageProgramView progress);

}  // namespace reva::language

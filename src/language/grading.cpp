/*
 * Turns the evidence of one finished lesson into a score, a pass or fail and updated progress.
 * judge works out the outcome without touching the database; the skill averages and the unit's row
 * are written next, and the level may advance after a pass. Written and spoken work moves the
 * score by at most 0.2, the checks by up to 0.8, yet some passes do not count until such work is
 * done.
 */
#include "language/grading.hpp"

#include <algorithm>

#include "base/lists.hpp"
#include "base/text.hpp"
#include "domain/languages/program.hpp"
#include "language/passes.hpp"

namespace reva::language {
namespace {

// The written pass quotes this number to the learner in its own text, so the two must change
// together.
constexpr std::size_t min_writing_words = 12;

constexpr double short_writing_score = 0.35;
constexpr double min_production_score = 0.6;
/// Speaking alone is weaker evidence of holding a conversation.
constexpr double interaction_discount = 0.9;

constexpr double pass_ratio = 0.6;
constexpr double retrieval_pass_ratio = 0.8;
constexpr double strong_score = 0.85;

double check_ratio(const std::vector<CheckResult>& results) {
  // Without checks the ratio is 0, so such a lesson cannot pass.
  if (results.empty()) return 0;
  return static_cast<double>(std::ranges::count_if(results, &CheckResult::correct)) /
         static_cast<double>(results.size());
}

/// Nothing reads written or spoken work, so work that was done scores by the learner's own rating.
double self_rated_score(const Production& work) {
  // Ratings 1 to 3 all give 0.6, 4 gives 0.8 and 5 gives 1.
  return std::max(static_cast<double>(work.clamped_confidence()) / max_confidence,
                  min_production_score);
}

bool wrote_enough(const Production& work) {
  return text::word_count(work.writing_response) >= min_writing_words;
}

double writing_score(const Production& work) {
  if (text::is_blank(work.writing_response)) return 0;
  return wrote_enough(work) ? self_rated_score(work) : short_writing_score;
}

bool did_required_work(PassKind kind, const Production& work) {
  switch (kind) {
    case PassKind::ListeningTransfer: return work.listened;
    case PassKind::WrittenProduction: return wrote_enough(work);
    case PassKind::SpokenProduction: return work.speaking_completed;
    case PassKind::IntegratedRetrieval: return work.speaking_completed || wrote_enough(work);
    default: return true;
  }
}

LanguageOutcome judge(const SessionEvidence& evidence) {
  const auto& pass = pass_of(evidence.phase);
  const auto& work = evidence.production;
  const double checks = check_ratio(evidence.results);
  const double production = (writing_score(work) + (work.speaking_completed ? 1 : 0)) / 2;

  // With 4 of 5 checks right, a long enough response rated 4 and no speaking, production is (0.8 +
  // 0) / 2 = 0.4 and the score is 0.08 + 0.64 = 0.72.
  LanguageOutcome outcome{.score = std::clamp(0.2 * production + 0.8 * checks, 0.0, 1.0)};
  if (!did_required_work(pass.kind, work)) {
    // The kinds that can fail the test above all have a counts_when text, so a requirement is set
    // whenever this branch is taken, and passed stays false.
    outcome.requirement = pass.counts_when;
  } else if (pass.kind == PassKind::IntegratedRetrieval && checks < retrieval_pass_ratio) {
    outcome.requirement = "Integrated retrieval counts from four correct checks out of five.";
  } else {
    // The checks alone decide here, not the score: 3 of 5 is enough.
    outcome.passed = checks >= pass_ratio;
  }
  return outcome;
}

/// Folds a score into a strand's moving average. A stored lesson may name a strand that is not
/// scored, which is passed over.
void update_skill(Connection& db, std::string_view language, std::string_view skill, double score,
                  std::string_view today) {
  if (!lists::contains(strand::all, skill)) return;
  // The first score is stored as it is and later ones weigh 0.35, so a 1 followed by a 0 leaves
  // 0.65. The right-hand sides read the row as it was before the update, so the test for zero
  // encounters does not see the increment.
  db.run(R"sql(
    INSERT INTO language_skill_scores (language, strand, score_ema, encounters, last_seen_date)
    VALUES (?1, ?2, ?3, 1, ?4)
    ON CONFLICT (language, strand) DO UPDATE SET
      score_ema = CASE WHEN encounters = 0 THEN ?3 ELSE 0.65 * score_ema + 0.35 * ?3 END,
      encounters = encounters + 1,
      last_seen_date = ?4)sql",
         language, skill, score, today);
}

void record_skills(Connection& db, const SessionEvidence& evidence, std::string_view today) {
  const auto fold = [&](std::string_view skill, double score) {
    update_skill(db, evidence.language, skill, score, today);
  };
  const auto& work = evidence.production;
  // Each check is folded in on its own, so the later checks of a strand weigh more than the
  // earlier ones.
  for (const auto& result : evidence.results) fold(result.strand, result.correct ? 1 : 0);
  // A blank response still counts as a 0 for writing, while speaking or listening that was not
  // done adds no score of its own.
  fold(strand::writing, writing_score(work));
  if (work.speaking_completed) {
    fold(strand::spoken_production, self_rated_score(work));
    fold(strand::spoken_interaction, interaction_discount * self_rated_score(work));
  }
  if (work.listened) fold(strand::listening, check_ratio(evidence.results));
}

std::chrono::days review_interval(const LanguageOutcome& outcome) {
  // A strong score earns the full week even when the pass did not count. Five right checks with
  // nothing produced score 0.8 and fall short of it.
  if (outcome.score >= strong_score) return std::chrono::days{7};
  return std::chrono::days{outcome.passed ? 3 : 1};
}

void record_unit(Connection& db, const SessionEvidence& evidence, const LanguageOutcome& outcome,
                 std::string_view today) {
  const auto& level = find_level(curriculum(evidence.language), evidence.level);
  // A failed pass stores 0, which the MAX below keeps from lowering earlier progress. A phase
  // beyond the unit's length is capped at that length.
  const std::int64_t passes =
      outcome.passed ? std::min(evidence.phase, level.sessions_per_unit) : 0;
  db.run(R"sql(
    INSERT INTO language_unit_progress
      (language, unit_slug, phase_completed, score_ema, encounters, last_seen_date,
       next_review_date)
    VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6)
    ON CONFLICT (language, unit_slug) DO UPDATE SET
      phase_completed = MAX(phase_completed, ?3),
      score_ema = CASE WHEN encounters = 0 THEN ?4 ELSE 0.65 * score_ema + 0.35 * ?4 END,
      encounters = encounters + 1,
      last_seen_date = ?5,
      next_review_date = ?6)sql",
         evidence.language, evidence.unit_slug, passes, outcome.score, today,
         time::format_date(parse_date(today) + review_interval(outcome)));
}

}  // namespace

std::int64_t Production::clamped_confidence() const {
  return std::clamp<std::int64_t>(confidence, 1, max_confidence);
}

void MarkedAnswers::mark(const StoredQuestion& question, std::uint64_t choice,
                         std::uint64_t number) {
  // Marking comes first: if it throws, neither list has grown, and both still match by index.
  corrections.push_back(classroom::mark_choice(question, choice, number));
  results.push_back({question.strand, corrections.back().correct});
}

LanguageOutcome project_completion(Connection& db, const SessionEvidence& evidence,
                                   std::string_view today) {
  auto outcome = judge(evidence);
  record_skills(db, evidence, today);
  record_unit(db, evidence, outcome, today);
  if (outcome.passed) {
    outcome.level_advanced_to = maybe_advance_level(db, evidence.language, evidence.level);
  }
  // Read after the possible advance, so the outcome shows the new level.
  outcome.current_level = program_row(db, evidence.language).current_level;
  return outcome;
}

LanguageCheckResult check_result(std::string session_id, const LanguageOutcome& outcome,
                                 std::vector<CorrectionView> corrections,
                                 LanguageProgramView progress) {
  return {.session_id = std::move(session_id),
          .passed = outcome.passed,
          .score = outcome.score,
          .corrections = std::move(corrections),
          .level_advanced_to = outcome.level_advanced_to,
          .current_level = outcome.current_level,
          .progress = std::move(progress)};
}

}  // namespace reva::language

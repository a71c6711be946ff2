/*
 * Turns stored lesson results into completed steps and skill scores, and moves a programme up a
 * level when both suffice. UnitProgress reads a language's rows once and then answers from memory,
 * so it does not see later writes. maybe_advance_level weighs steps, skills and target together,
 * and holds the one UPDATE.
 */
#include "domain/languages/progress.hpp"

#include <algorithm>
#include <tuple>

#include "base/lists.hpp"
#include "domain/languages/program.hpp"

namespace reva::language {
namespace {

constexpr double min_skill_score = 0.6;

}  // namespace

// A level without units has share 0 even though done() holds for it.
double Steps::share() const {
  return required == 0 ? 0 : static_cast<double>(completed) / static_cast<double>(required);
}

UnitProgress::UnitProgress(Connection& db, std::string_view language) {
  const auto rows = db.all<std::tuple<std::string, std::int64_t, double>>(
      "SELECT unit_slug, phase_completed, score_ema FROM language_unit_progress WHERE language = "
      "?1",
      language);
  for (const auto& [slug, passes, score] : rows) by_slug_[slug] = {passes, score};
}

UnitProgress::Entry UnitProgress::of(const UnitSpec& unit) const {
  const auto found = by_slug_.find(unit.slug);
  // A unit without a stored row counts as 0 passes with score 0.
  return found == by_slug_.end() ? Entry{} : found->second;
}

Steps UnitProgress::steps(const LevelSpec& level) const {
  Steps steps;
  for (const auto& unit : level.units) {
    // Extra passes in one unit cannot make up for another. With 3 sessions per unit, passes of 5
    // and 1 count as 3 + 1 = 4 of 6 steps.
    steps.completed += std::clamp<std::int64_t>(passes(unit), 0, level.sessions_per_unit);
    steps.required += level.sessions_per_unit;
  }
  return steps;
}

Steps level_progress(Connection& db, std::string_view language, const LevelSpec& level) {
  return UnitProgress{db, language}.steps(level);
}

bool level_complete(Connection& db, std::string_view language, std::string_view level) {
  return level_progress(db, language, find_level(curriculum(language), level)).done();
}

std::vector<SkillScoreView> skills_for(Connection& db, std::string_view language) {
  // Starts from the full list of strands, so that an ungraded one stays in the result with 0
  // encounters and blocks an advance. Rows for strands outside the list are dropped.
  auto skills = lists::map(strand::all, [](std::string_view id) {
    return SkillScoreView{.id = std::string{id}, .label = strand::label(id)};
  });
  const auto rows = db.all<std::tuple<std::string, double, std::int64_t>>(
      "SELECT strand, score_ema, encounters FROM language_skill_scores WHERE language = ?1",
      language);
  for (const auto& [id, score, encounters] : rows) {
    if (auto* skill = lists::find(skills, id, &SkillScoreView::id)) {
      skill->score = score;
      skill->encounters = encounters;
    }
  }
  return skills;
}

bool skill_evidence_complete(const std::vector<SkillScoreView>& skills) {
  return std::ranges::all_of(skills, [](const SkillScoreView& skill) {
    return skill.encounters > 0 && skill.score >= min_skill_score;
  });
}

std::optional<std::string> maybe_advance_level(Connection& db, std::string_view language,
                                               std::string_view level) {
  const auto program = program_row(db, language);
  const auto next = next_level(level);
  // The test of next comes first because there may be no further level. The comparison with
  // current_level makes a repeated call do nothing: once A1 has become A2, another call for A1
  // returns nullopt. One call moves one level at most.
  const bool earned = next && level == program.current_level &&
                      level_index(level) < level_index(program.target_level) &&
                      level_complete(db, language, level) &&
                      skill_evidence_complete(skills_for(db, language));
  if (!earned) return std::nullopt;

  db.run("UPDATE language_programs SET current_level = ?2, updated_at = ?3 WHERE language = ?1",
         language, *next, now_iso());
  return std::string{*next};
}

}  // namespace reva::language

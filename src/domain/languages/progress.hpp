#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/languages/curriculum.hpp"
#include "storage/sqlite.hpp"

/// The evidence a learner has gathered, and the advance of level that it earns.
namespace reva::language {

/// A step is one pass through one unit.
struct Steps {
  std::int64_t completed = 0;
  std::int64_t required = 0;

  bool done() const { return completed >= required; }
  /// 0 when nothing is required.
  double share() const;
};

/// How far the learner has come in each unit of one language.
class UnitProgress {
 public:
  UnitProgress(Connection& db, std::string_view language);

  std::int64_t passes(const UnitSpec& unit) const { return of(unit).passes; }
  /// The moving average of the unit's lesson scores; 0 before the first.
  double score(const UnitSpec& unit) const { return of(unit).score; }
  Steps steps(const LevelSpec& level) const;

 private:
  struct Entry {
    std::int64_t passes = 0;
    double score = 0;
  };

  Entry of(const UnitSpec& unit) const;

  std::map<std::string, Entry> by_slug_;
};

struct SkillScoreView {
  std::string id;
  std::string label;
  double score = 0;
  std::int64_t encounters = 0;
};
BOOST_DESCRIBE_STRUCT(SkillScoreView, (), (id, label, score, encounters))

Steps level_progress(Connection& db, std::string_view language, const LevelSpec& level);
bool level_complete(Connection& db, std::string_view language, std::string_view level);

/// All seven strands, graded or not.
std::vector<SkillScoreView> skills_for(Connection& db, std::string_view language);
/// Whether every strand has been graded and stands high enough for the next level.
bool skill_evidence_complete(const std::vector<SkillScoreView>& skills);

/// Moves the programme from `level` to the next one, which it returns, when the level's steps and
/// the skill evidence are complete. Never goes past the target.
std::optional<std::string> maybe_advance_level(Connection& db, std::string_view language,
                                               std::string_view level);

}  // namespace reva::language

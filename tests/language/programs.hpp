#pragma once

#include <gmock/gmock.h>

#include "language/validation.hpp"
#include "support/database.hpp"
#include "support/sandbox.hpp"

namespace reva::language {

inline constexpr std::string_view first_day = "2026-03-01";
inline const std::string twelve_words =
    "Hallo, ich heiße Mara, komme aus Graz und wohne jetzt in Köln.";

inline const LevelSpec& german(std::string_view level) {
  return find_level(curriculum("german"), level);
}

/// A new study database with both programmes, and ways to give the German one a past.
class Programs : public test::WithDatabase {
 protected:
  Programs() { initialize(db, first_day); }

  void set_progress(const UnitSpec& unit, std::int64_t passes, double score = 0.9) {
    db.run(R"sql(
      INSERT OR REPLACE INTO language_unit_progress
        (language, unit_slug, phase_completed, score_ema, encounters)
      VALUES ('german', ?1, ?2, ?3, 1))sql",
           unit.slug, passes, score);
  }

  void finish_units(const LevelSpec& level) {
    for (const auto& unit : level.units) set_progress(unit, level.sessions_per_unit);
  }

  void set_skills(double score) {
    for (const auto skill : strand::all) {
      db.run("INSERT OR REPLACE INTO language_skill_scores VALUES ('german', ?1, ?2, 1, NULL)",
             skill, score);
    }
  }

  /// A lesson in progress, as an earlier version of the desk stored it.
  std::int64_t add_legacy_session(std::string_view lesson_json) {
    db.run(R"sql(
      INSERT INTO language_sessions
        (language, session_date, level, unit_slug, phase, lesson_json, started_at)
      VALUES ('german', ?1, 'A1', ?2, 4, ?3, ?1))sql",
           first_day, german("A1").units[0].slug, lesson_json);
    return db.last_insert_id();
  }
};

}  // namespace reva::language

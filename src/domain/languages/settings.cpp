/*
 * Applies new programme settings by checking them against the stored row and then writing that row
 * once. The refusals come before the UPDATE, so a refused request changes nothing. A class path
 * fixes the starting level; a first lesson also fixes the start date and keeps the target from
 * dropping below the current level. Raising the target can lead straight to a level advance.
 */
#include "domain/languages/settings.hpp"

#include "base/lists.hpp"
#include "domain/classes/paths.hpp"
#include "domain/languages/program.hpp"
#include "domain/languages/progress.hpp"
#include "domain/programs/pace.hpp"

namespace reva::language {
namespace {

// The input codes are checked first, so that level_index is asked only about known input levels.
void check_levels(const ConfigureProgramInput& input, std::string_view entry_level) {
  if (!lists::contains(level_codes, input.start_level) ||
      !lists::contains(level_codes, input.target_level)) {
    throw Refusal("language level must be A1, A2, B1, or B2");
  }
  if (level_index(input.target_level) < level_index(entry_level)) {
    throw Refusal("target level cannot be below the starting level");
  }
}

void check_minutes(const ConfigureProgramInput& input) {
  if (!classroom::valid_weekly_minutes(input.weekly_minutes)) {
    throw Refusal("weekly practice must be between {} and {} minutes",
                  classroom::min_session_minutes, classroom::minutes_in_a_week);
  }
  if (!classroom::valid_session_minutes(input.session_minutes)) {
    throw Refusal("session length must be between {} and {} minutes",
                  classroom::min_session_minutes, classroom::max_session_minutes);
  }
}

bool has_open_legacy_session(Connection& db, std::string_view language) {
  return db.exists("SELECT 1 FROM language_sessions WHERE language = ?1 AND status = 'in_progress'",
                   language);
}

}  // namespace

void configure_program(Connection& db, const ConfigureProgramInput& input, std::string_view today) {
  require_supported(input.language);
  const auto path = domain::classes::current_path(db, input.language);
  // With a class path, the target is measured against the path's entry point instead of the
  // starting level in the input.
  check_levels(input, path ? path->recommendation.entry_point : input.start_level);
  check_minutes(input);
  const bool lesson_open = has_open_legacy_session(db, input.language);
  if (lesson_open && !input.enabled) {
    throw Refusal("finish the active language session before disabling its program");
  }

  // Read before the UPDATE, because the rules below and the later target comparison need the old
  // levels and start date.
  const auto before = program_row(db, input.language);
  const bool begun = study_has_begun(db, input.language);
  const bool start_is_fixed = begun || path.has_value();
  if (start_is_fixed && input.start_level != before.start_level) {
    throw Refusal(
        "the starting level cannot change after study begins; existing progress is preserved");
  }
  if (begun && level_index(input.target_level) < level_index(before.current_level)) {
    throw Refusal("target level cannot be below the demonstrated current level");
  }

  // Until the start is fixed, the current level follows the starting level: changing A1 to A2 sets
  // both to A2. With a path but no lesson yet, the levels hold while the start date still moves to
  // today.
  db.run(R"sql(
    UPDATE language_programs
    SET enabled = ?2, start_level = ?3, current_level = ?4, target_level = ?5, start_date = ?6,
        weekly_minutes = ?7, session_minutes = ?8, updated_at = ?9
    WHERE language = ?1)sql",
         input.language, input.enabled, input.start_level,
         start_is_fixed ? before.current_level : input.start_level, input.target_level,
         begun ? std::string_view{before.start_date} : today, input.weekly_minutes,
         input.session_minutes, now_iso());

  // The old target may have held back an advance that is already earned.
  const bool target_raised = level_index(input.target_level) > level_index(before.target_level);
  // Runs after the UPDATE because maybe_advance_level reads the new target from the row. With A2
  // complete and the target raised from A2 to B2, the programme moves to B1 only. An open lesson
  // holds the advance back.
  if (begun && target_raised && !lesson_open) {
    maybe_advance_level(db, input.language, before.current_level);
  }
}

}  // namespace reva::language

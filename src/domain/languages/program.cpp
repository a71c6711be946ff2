/*
 * Reads and creates a language's row in language_programs, tells whether lessons exist for it, and
 * supplies the dates and time stamps that such rows use.
 */
#include "domain/languages/program.hpp"

namespace reva::language {

ProgramRow program_row(Connection& db, std::string_view language) {
  return db.one<ProgramRow>(R"sql(
    SELECT language, enabled, start_level, current_level, target_level, start_date,
           weekly_minutes, session_minutes
    FROM language_programs WHERE language = ?1)sql",
                            language);
}

void ensure_program(Connection& db, std::string_view language, std::string_view start_day) {
  // The comparison with 'german' yields 1 or 0, so German alone starts as preferred. When the row
  // exists the insert is skipped whole, and updated_at keeps its old stamp.
  db.run(R"sql(
    INSERT OR IGNORE INTO language_programs (language, start_date, preferred, updated_at)
    VALUES (?1, ?2, ?1 = 'german', ?3))sql",
         language, start_day, now_iso());
}

bool study_has_begun(Connection& db, std::string_view language) {
  // One row from either source is enough, whatever the status of the lesson.
  return db.exists(R"sql(
    SELECT 1 FROM language_sessions WHERE language = ?1
    UNION ALL
    SELECT 1 FROM classes c JOIN study_sessions s ON s.class_id = c.id WHERE c.course_id = ?1)sql",
                   language);
}

Date parse_date(std::string_view text) {
  const auto date = time::parse_date(text);
  return date ? *date : time::local_today();
}

std::string now_iso() { return time::format(time::local_now(), "%Y-%m-%dT%H:%M:%S"); }

}  // namespace reva::language

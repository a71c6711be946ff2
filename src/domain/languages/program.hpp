#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::language {

/// The one programme that each language has.
struct ProgramRow {
  std::string language;
  bool enabled = false;
  std::string start_level;
  /// The level that the learner has demonstrated and now studies.
  std::string current_level;
  std::string target_level;
  std::string start_date;
  std::int64_t weekly_minutes = 0;
  std::int64_t session_minutes = 0;
};
BOOST_DESCRIBE_STRUCT(ProgramRow, (),
                      (language, enabled, start_level, current_level, target_level, start_date,
                       weekly_minutes, session_minutes))

ProgramRow program_row(Connection& db, std::string_view language);

/// Adds the programme with its defaults. One that exists stays as it is.
void ensure_program(Connection& db, std::string_view language, std::string_view start_day);

/// Whether the language has any lesson, of its class or from an earlier version of the desk.
/// From then on its starting level and start date are fixed.
bool study_has_begun(Connection& db, std::string_view language);

/// An unreadable date is today.
Date parse_date(std::string_view text);
/// The local time as "%Y-%m-%dT%H:%M:%S": the stamp of programme and classroom rows.
std::string now_iso();

}  // namespace reva::language

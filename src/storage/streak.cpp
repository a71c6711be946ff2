/*
 * Counts the unbroken run of days with completed work, gathered from four tables into one set of
 * dates and walked backwards from today or yesterday.
 */
#include "storage/streak.hpp"

#include <set>

#include "base/time.hpp"

namespace reva::db {
namespace {

std::set<Date> completed_days(Connection& db) {
  // The type test keeps out missing dates, whose NULL would make the strict read as a string
  // throw.
  const auto stored = db.all<std::string>(R"sql(
    SELECT date FROM sessions WHERE status = 'completed'
    UNION SELECT session_date FROM classroom_sessions WHERE status = 'completed'
    UNION SELECT session_date FROM language_sessions WHERE status = 'completed'
    UNION SELECT json_extract(context_json, '$.selection.service_date') FROM study_sessions
      INDEXED BY study_sessions_by_day WHERE status = 'completed'
        AND typeof(json_extract(context_json, '$.selection.service_date')) = 'text')sql");
  std::set<Date> days;
  for (const auto& text : stored) {
    if (const auto day = time::parse_date(text)) days.insert(*day);
  }
  return days;
}

}  // namespace

std::int64_t streak(Connection& db, std::string_view today) {
  constexpr std::chrono::days one_day{1};
  const auto given = time::parse_date(today);
  if (!given) return 0;

  const auto studied = completed_days(db);
  // A day not yet studied does not break the run: with the 8th and 9th studied and today the 10th,
  // counting starts at the 9th and gives 2.
  const Date last = studied.contains(*given) ? *given : *given - one_day;
  std::int64_t count = 0;
  for (Date day = last; studied.contains(day); day -= one_day) ++count;
  return count;
}

}  // namespace reva::db

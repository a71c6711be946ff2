/*
 * Reads the changing facts from the database and turns instants and counts into words for the
 * learner. The readers query `agent_calls` and the class schedule afresh on each call and keep
 * nothing between calls. `busy` and `collides` then work on the classes that `classes_ahead`
 * found, without touching the database, and the callers pass in `now` so that one decision rests
 * on one moment.
 */
#include "video/brief/facts.hpp"

#include <tuple>

#include <fmt/format.h>

#include "base/error.hpp"
#include "domain/programs/program_row.hpp"
#include "domain/schedule/daily_pass.hpp"

namespace reva::video::brief {
namespace {

using namespace std::chrono_literals;

// Adds the offset to the seconds since the epoch, so the result reads as wall-clock time: 17:00
// UTC with an offset of 3600 becomes 18:00. Fractions of a second are floored away first.
LocalTime shifted(Instant instant, std::int64_t offset_seconds) {
  return LocalTime{std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch() +
                   std::chrono::seconds{offset_seconds}};
}

std::string label_of(Connection& db, const std::string& course_id) {
  try {
    return classroom::program_row(db, course_id).label;
  } catch (const std::exception&) {
    // A course whose row can't be read goes by its id, so one bad row doesn't cost the caller the
    // whole list.
    return course_id;
  }
}

}  // namespace

MonthSpend month_spend(Connection& db) {
  // SQLite's 'now' is UTC, so the month turns at midnight UTC. The sums are wrapped in COALESCE
  // because SUM over no rows is NULL; an empty month then reads as zeros. A running call without a
  // price isn't counted as unpriced, since its cost may still come.
  const auto [month, spent, unpriced, tokens] = db.one<
      std::tuple<std::string, double, std::int64_t, std::int64_t>>(
      "SELECT strftime('%Y-%m','now'),COALESCE(SUM(cost_usd),0),COALESCE(SUM(status<>'running' "
      "AND cost_usd IS NULL),0),COALESCE(SUM(COALESCE(input_tokens,0)+COALESCE(output_tokens,0)),"
      "0) FROM agent_calls WHERE purpose LIKE 'video.%' AND "
      "substr(started_at,1,7)=strftime('%Y-%m','now')");
  // Clamped before the cast, because a negative number would wrap to a huge unsigned one.
  return {month, spent, static_cast<std::uint64_t>(std::max<std::int64_t>(unpriced, 0)),
          static_cast<std::uint64_t>(std::max<std::int64_t>(tokens, 0))};
}

std::optional<PlanUse> last_plan_use(Connection& db, agents::RunnerId runner) {
  const auto row = db.first<std::pair<std::string, std::string>>(
      "SELECT rate_limit_json,COALESCE(finished_at,started_at) FROM agent_calls WHERE runner=?1 "
      "AND rate_limit_json IS NOT NULL ORDER BY started_at DESC,rowid DESC LIMIT 1",
      agents::id(runner));
  if (!row) return std::nullopt;
  // Only the newest report counts. When it can't be parsed the answer is nothing, with no falling
  // back to an older one.
  const auto report = json::try_parse(row->first);
  if (!report) return std::nullopt;
  auto summary = agents::store::RateLimitSummary::read(*report);
  const auto at = time::parse_rfc3339(row->second);
  if (!summary || !at) return std::nullopt;
  return PlanUse{std::move(*summary), *at};
}

std::vector<ClassAhead> classes_ahead(Connection& db, std::string_view today, Instant now) {
  // If the pause can't be read, the schedule is taken as running, so its classes still hold videos
  // back.
  bool paused = false;
  try {
    paused = domain::schedule::is_paused(db);
  } catch (const std::exception&) {
  }
  const auto day = time::parse_date(today);
  if (!day) throw Refusal("the study day \"{}\" is not a date", std::string{today});
  std::vector<ClassAhead> found;
  for (const auto& upcoming :
       domain::schedule::upcoming(db, time::Zone::system(), now, *day, paused)) {
    found.push_back({upcoming.course_id, label_of(db, upcoming.course_id),
                     upcoming.duration_minutes, upcoming.fires_at});
  }
  return found;
}

BusyWindow busy(const ClassAhead& ahead) {
  // A 45-minute class at 18:00 is busy from 17:40 to 18:45. A negative length counts as zero, so
  // the window never ends before the class fires.
  return {ahead.fires_at - 1200s,
          ahead.fires_at + std::chrono::minutes{std::max<std::int64_t>(ahead.minutes, 0)}};
}

bool collides(const ClassAhead& ahead, Instant now, std::int64_t seconds) {
  const auto window = busy(ahead);
  // Touching ends don't collide. With a window from 17:40, a 900-second stretch begun at 17:25
  // ends just as the window opens and passes, while one begun at 17:26 collides.
  return now < window.end && now + std::chrono::seconds{seconds} > window.start;
}

std::string clock(Instant instant, std::int64_t offset_seconds) {
  return time::format(shifted(instant, offset_seconds), "%H:%M");
}

std::string day_and_time(Instant instant, Instant now, std::int64_t offset_seconds) {
  // Calendar days at the local offset are compared, not spans of 24 hours: at 23:50, a time twenty
  // minutes later is already "tomorrow".
  const auto day = time::date_of(shifted(instant, offset_seconds));
  const auto today = time::date_of(shifted(now, offset_seconds));
  std::string word;
  if (day == today) {
    word = "today";
  } else if (day == today + std::chrono::days{1}) {
    word = "tomorrow";
  } else {
    word = time::format(shifted(instant, offset_seconds), "%a");
  }
  return word + " " + clock(instant, offset_seconds);
}

std::string thousands(std::uint64_t number) {
  auto digits = std::to_string(number);
  // Works from the right, so a comma put in doesn't shift the places still to come: 1234567 gets
  // one at 4, then at 1. The index is signed because a number of one or two digits starts it below
  // zero, which ends the loop at once.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

}  // namespace reva::video::brief

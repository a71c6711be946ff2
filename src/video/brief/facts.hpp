#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agents/runner_id.hpp"
#include "agents/store/rate_limit.hpp"
#include "base/time.hpp"
#include "storage/sqlite.hpp"

/// What decides from minute to minute whether a video may start: this month's spend, the runner's
/// last report on its plan, and the classes coming up.
namespace reva::video::brief {

struct MonthSpend {
  std::string month;
  double spent_usd = 0;
  std::uint64_t unpriced_calls = 0;
  std::uint64_t tokens = 0;
};

/// The video runner's last report on its plan's limits, and when it came.
struct PlanUse {
  agents::store::RateLimitSummary summary;
  Instant at;
};

struct ClassAhead {
  std::string course_id;
  std::string label;
  std::int64_t minutes = 0;
  Instant fires_at;
};

/// When a class is busy: preparing its lesson 20 minutes ahead, then teaching it.
struct BusyWindow {
  Instant start;
  Instant end;
};

MonthSpend month_spend(Connection& db);
std::optional<PlanUse> last_plan_use(Connection& db, agents::RunnerId runner);
/// Throws `Refusal` for a study day that is not "%Y-%m-%d".
std::vector<ClassAhead> classes_ahead(Connection& db, std::string_view today, Instant now);
BusyWindow busy(const ClassAhead& ahead);
/// Whether the stretch from `now` that lasts `seconds` meets the class's busy window.
bool collides(const ClassAhead& ahead, Instant now, std::int64_t seconds);

/// "%H:%M" at the local offset.
std::string clock(Instant instant, std::int64_t offset_seconds);
/// "today 18:00", "tomorrow 07:30" or "Thu 09:15".
std::string day_and_time(Instant instant, Instant now, std::int64_t offset_seconds);
/// 1234567 as "1,234,567".
std::string thousands(std::uint64_t number);

}  // namespace reva::video::brief

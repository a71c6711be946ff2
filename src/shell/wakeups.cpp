#include "shell/wakeups.hpp"

#include "base/lists.hpp"
#include "domain/schedule/daily_pass.hpp"

namespace reva::shell {

scheduler::ClassTimes wakeup_times(Connection& db, std::string_view today) {
  if (domain::schedule::is_paused(db)) return {};
  auto times = classroom::all_schedule_times(db);
  lists::append(times, domain::schedule::unfired_times_today(db, today));
  return scheduler::normalize_times(lists::map(times, [](classroom::ClockTime time) {
    return scheduler::ClassTime{time.hour, time.minute};
  }));
}

}  // namespace reva::shell

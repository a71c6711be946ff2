/*
 * Works out from the database when the system must wake the desk, and hands those times to the
 * scheduler. Pausing, resuming and refreshing go through install_many, start-up through
 * ensure_current_many. Either result sets wakeups_unavailable.
 */
#include "shell/wakeups.hpp"

#include "base/lists.hpp"
#include "base/log.hpp"
#include "domain/schedule/daily_pass.hpp"
#include "shell/notices.hpp"
#include "storage/setup.hpp"

namespace reva::shell {
namespace {

void set_paused(AppState& state, bool paused) {
  // The flag must be stored first, since refresh_os_schedule reads it back: a paused schedule
  // yields an empty list of times.
  domain::schedule::set_paused(state.db.lock(), paused);
  refresh_os_schedule(state);
  announce_refresh(state);
  state.alarm.evaluate();
}

}  // namespace

scheduler::ClassTimes wakeup_times(Connection& db, std::string_view today) {
  if (domain::schedule::is_paused(db)) return {};
  auto times = classroom::all_schedule_times(db);
  lists::append(times, domain::schedule::unfired_times_today(db, today));
  return scheduler::normalize_times(lists::map(times, [](classroom::ClockTime time) {
    return scheduler::ClassTime{time.hour, time.minute};
  }));
}

void refresh_os_schedule(AppState& state) {
  if (state.debug_day) return;
  const auto times = wakeup_times(state.db.lock(), state.today());
  state.wakeups_unavailable = !scheduler::install_many(times);
}

void pause_schedule(AppState& state) { set_paused(state, true); }
void resume_schedule(AppState& state) { set_paused(state, false); }

void reconcile_wakeups(AppState& state) {
  log::on_failure(log::Level::Error, "could not reconcile class wakeups", [&] {
    // The debug day is tested first, so on such a day the database is not even locked.
    if (state.debug_day || !db::set_up(state.db.lock())) return;
    const auto times = wakeup_times(state.db.lock(), state.today());
    state.wakeups_unavailable = !scheduler::ensure_current_many(times);
  });
}

}  // namespace reva::shell

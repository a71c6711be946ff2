#pragma once

#include <string_view>

#include "platform/scheduler.hpp"
#include "shell/state.hpp"

namespace reva::shell {

/// When the system must wake the desk: at every weekly start, and where an appointment of today
/// was moved to. Never while the schedule is paused.
scheduler::ClassTimes wakeup_times(Connection& db, std::string_view today);

/// These lock the database themselves, and leave the system's wake-ups alone on a debug day.
void refresh_os_schedule(AppState& state);
void pause_schedule(AppState& state);
void resume_schedule(AppState& state);
/// At start-up: mends the wake-ups of a desk that is set up. Problems are logged.
void reconcile_wakeups(AppState& state);

}  // namespace reva::shell

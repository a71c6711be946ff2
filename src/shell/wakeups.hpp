#pragma once

#include <string_view>

#include "platform/scheduler.hpp"
#include "storage/sqlite.hpp"

namespace reva::shell {

/// When the system must wake the desk: at every weekly start, and where an appointment of today
/// was moved to. Never while the schedule is paused.
scheduler::ClassTimes wakeup_times(Connection& db, std::string_view today);

}  // namespace reva::shell

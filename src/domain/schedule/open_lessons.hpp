#pragma once

#include <string_view>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::schedule {

/// An appointment whose time comes while a lesson of its class is open belongs to that lesson: the
/// learner is studying already. The lesson must answer no other appointment and be written, or
/// being written now; one that waits for the learner to start it again leaves the appointment due.
/// Claims each of the day's due appointments so, the earliest first, in the caller's transaction,
/// and says whether it claimed any.
bool give_due_to_open_lessons(Connection& db, std::string_view local_date, Instant now);

}  // namespace reva::domain::schedule

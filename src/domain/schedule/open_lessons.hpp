#pragma once

#include <string_view>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::schedule {

/// An appointment whose time comes while a lesson of its class is in the learner's hands belongs
/// to that lesson: the learner is studying already. In their hands is a lesson open and active, or
/// one being written for a start they pressed, and it must answer no other appointment than the
/// one it was planned for, if any. A lesson that held it and let it go takes it again so. A lesson
/// that waits for the learner, paused, written and never opened, or not written, leaves the
/// appointment due, so that its study time rings. Claims each of the day's due appointments so,
/// the earliest first, in the caller's transaction, and says whether it claimed any.
bool give_due_to_open_lessons(Connection& db, std::string_view local_date, Instant now);

}  // namespace reva::domain::schedule

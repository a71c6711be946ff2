#pragma once

#include "storage/sqlite.hpp"

/// Whether the learner has set the desk up, where its tutor is chosen. Until then the desk rings
/// for no appointment and runs no tutor, whatever its classes hold.
namespace reva::db {

bool set_up(Connection& db);
/// In the caller's transaction, with the choices of the setup.
void mark_set_up(Connection& db);
/// Leaves the setup to be done, as on a desk never set up that a restore brought classes to.
void forget_set_up(Connection& db);

/// Refuses what would run a tutor before the setup, sending the learner there.
void require_set_up(Connection& db);
/// The same refusal, for a caller that has read already that the desk is not set up.
[[noreturn]] void refuse_before_set_up();

}  // namespace reva::db

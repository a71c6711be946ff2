#pragma once

#include <cstdint>

#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// How many restores this desk has taken. The page keeps with each copy it holds of what the
/// learner typed the count it was typed over, and lets go of a copy typed before a restore: the
/// data it was typed over is gone. This desk's own: an archive neither carries nor sets it.
std::uint64_t restores(Connection& db);

/// Within the restore's transaction, once the archive's rows are in: the count read before it
/// began, and one more.
void count_restore(Connection& db, std::uint64_t before);

}  // namespace reva::domain::portability

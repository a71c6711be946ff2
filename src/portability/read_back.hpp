#pragma once

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// Reads what a restore put in the way the desk will read it once the restore is done: the
/// settings of the tutor and its runners, the class list, every class with its settings, path
/// and enrolment, and every lesson not yet finished. Refuses, naming what and which row, the
/// first that does not read, so that no import leaves the desk unable to read itself.
void read_back(Connection& db, Instant now);

}  // namespace reva::domain::portability

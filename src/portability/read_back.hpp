#pragma once

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// Reads what a restore put in the way the desk will read it once the restore is done: the
/// settings of the tutor and its runners, the class list, every class with its settings, path
/// and enrolment, and every lesson not yet finished. Refuses, naming what and which row, the
/// first that does not read, so that no import leaves the desk unable to read itself.
void read_back(Connection& db, Instant now);

/// Refuses, naming it, a setting this build does not know, which would come in unseen (one that a
/// newer build added among them), and one whose value its writer would not store, by the check
/// its declaration carries. Lets go of each that was another desk's own, as an earlier build's
/// export carried them. Read as the archive brought them, before this desk's are put back, so that
/// the preview refuses what a ticked import would.
void read_settings(Connection& db);

}  // namespace reva::domain::portability

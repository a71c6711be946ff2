#pragma once

#include <optional>
#include <string>

#include "base/time.hpp"
#include "storage/sqlite.hpp"

namespace reva::domain::portability {

/// Why a restore would be refused now, in the learner's words, or nothing when it may go: it
/// would take from the learner's hands the lesson on screen, whatever its focus, or one that a
/// tutor is writing. The import refuses with it, and the desk's state shows it before a file is
/// chosen. A few small reads.
std::optional<std::string> kept_from_restoring(Connection& db, Instant now);

}  // namespace reva::domain::portability

#pragma once

#include <optional>
#include <string>

#include "storage/sqlite.hpp"
#include "system/work_under_way.hpp"

namespace reva::domain::portability {

/// Why a restore would be refused now, in the learner's words, or nothing when it may go: it
/// would take from the learner's hands the lesson on screen, whatever its focus, or from the tutor
/// whatever work it has under way. The import refuses with it, and the desk's state shows it
/// before a file is chosen. One small read.
std::optional<std::string> kept_from_restoring(Connection& db, const WorkUnderWay& work);

}  // namespace reva::domain::portability

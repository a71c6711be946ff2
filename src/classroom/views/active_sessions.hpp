#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "subjects/lifecycle.hpp"

namespace reva::classroom {

/// The unfinished lessons of all classes, those of earlier builds first.
std::vector<ActiveClassroomSessionView> active_sessions(Connection& db);
/// Says of each how its writing stands. `taken_up` names the lessons that preparing ahead takes
/// up at its next look, and is asked only where a lesson waits to be written.
void tell_preparations(Connection& db, std::span<ActiveClassroomSessionView> lessons,
                       const std::function<std::vector<std::string>()>& taken_up, Instant now);

}  // namespace reva::classroom
